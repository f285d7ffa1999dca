#include "terminal/ui/controller/register_state.h"

namespace revodivi::ui {

std::string_view windowStateWord(WindowState state) {
    switch (state) {
    case WindowState::Expanded:
        return "expanded";
    case WindowState::Compact:
        return "compact";
    case WindowState::HiddenLeft:
        return "hidden-left";
    case WindowState::HiddenRight:
        return "hidden-right";
    }
    return "expanded";
}

ScannerStatus scannerStatusFromWord(std::string_view word) {
    if (word == "ready")
        return ScannerStatus::Ready;
    if (word == "permission_required")
        return ScannerStatus::PermissionRequired;
    if (word == "restart_required")
        return ScannerStatus::RestartRequired;
    return ScannerStatus::Unavailable;
}

} // namespace revodivi::ui
