// The scanner strip's request for the listener's permission, and the status
// the scanner input reports.

#include "terminal/state/host_bridge.h"
#include "terminal/ui/controller/register_batch.h"
#include "terminal/ui/controller/register_controller.h"
#include "terminal/ui/text/register_texts.h"

namespace revodivi::ui {

void RegisterController::applyScannerStatus(ScannerStatus status) {
    Batch batch(*this);
    if (m_state.scannerStatus != status) {
        m_state.scannerStatus = status;
        mark(RegisterField::scannerStatus);
    }
    // The follow-up asked the cashier to grant access; once granted it is done.
    const bool askedForAccess =
        m_state.message &&
        (*m_state.message == text(Locale::En, TextKey::scannerPermissionFollowUp) ||
         *m_state.message == text(Locale::Ar, TextKey::scannerPermissionFollowUp));
    if (status == ScannerStatus::Ready && askedForAccess)
        clearMessage();
}

bool RegisterController::canRequestScanner() const {
    if (m_state.scannerRequestBusy)
        return false;
    return m_state.scannerStatus != ScannerStatus::RestartRequired || !saleOpen();
}

QCoro::Task<> RegisterController::requestScannerAccess() {
    // 1. and 2.
    if (!hostPresent() || m_state.scannerRequestBusy)
        co_return;
    const ScannerStatus status = m_state.scannerStatus;
    if (status == ScannerStatus::RestartRequired && saleOpen())
        co_return;
    // 3.
    m_state.scannerRequestBusy = true;
    mark(RegisterField::scannerStatus);

    state::HostAnswer answer;
    if (status == ScannerStatus::RestartRequired) {
        // 4. The program restarts; an answer only comes back when it failed.
        answer = co_await m_services.host->invoke("restart_revodivi", state::Json::object());
    } else {
        // 5. Opening the platform's settings only helps while permission is missing.
        state::Json arguments = state::Json::object();
        arguments["openSettings"] = status == ScannerStatus::PermissionRequired;
        answer = co_await m_services.host->invoke("request_scanner_access", std::move(arguments));
    }

    Batch batch(*this);
    if (!answer) {
        // 6.
        setMessage(TextKey::scannerPermissionError);
    } else if (status != ScannerStatus::RestartRequired) {
        const bool stillMissing =
            answer->is_string() &&
            scannerStatusFromWord(answer->get<std::string>()) == ScannerStatus::PermissionRequired;
        if (stillMissing)
            setMessage(TextKey::scannerPermissionFollowUp);
        else
            clearMessage();
    }
    // 7.
    m_state.scannerRequestBusy = false;
    mark(RegisterField::scannerStatus);
}

} // namespace revodivi::ui
