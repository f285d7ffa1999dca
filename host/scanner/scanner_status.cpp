#include "host/scanner/scanner_status.h"

namespace revodivi::host {

void setScannerStatus(core::RevodiviState& state, EventBridge& events, const std::string& word) {
    const auto changed = state.scannerStatus.with([&word](std::string& stored) {
        if (stored == word)
            return false;
        stored = word;
        return true;
    });
    if (changed.has_value() && !*changed)
        return;
    events.emitEvent(QString::fromLatin1(kScannerStatusEvent), QString::fromStdString(word));
}

} // namespace revodivi::host
