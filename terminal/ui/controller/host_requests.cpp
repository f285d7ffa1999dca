#include "terminal/ui/controller/host_requests.h"

#include "terminal/state/host_bridge.h"
#include "terminal/ui/controller/register_rules.h"
#include "terminal/ui/controller/register_services.h"
#include "terminal/ui/controller/register_writer.h"
#include "terminal/ui/text/register_texts.h"

namespace revodivi::ui {

HostRequests::HostRequests(RegisterWriter& writer, const RegisterServices& services)
    : m_writer(writer)
    , m_services(services) {}

QCoro::Task<> HostRequests::setWindowState(WindowState windowState) {
    if (m_writer.state().windowState != windowState) {
        m_writer.fields().windowState = windowState;
        m_writer.mark(RegisterField::windowState);
    }
    if (m_services.host == nullptr)
        co_return;
    std::string command = "set_revodivi_window_state";
    state::Json arguments = state::Json::object();
    arguments["windowState"] = std::string(windowStateWord(windowState));
    // A failure is ignored: the view has already switched.
    (void)co_await m_services.host->invoke(std::move(command), std::move(arguments));
}

QCoro::Task<> HostRequests::startDrag() {
    if (m_services.host == nullptr)
        co_return;
    std::string command = "start_revodivi_drag";
    state::Json arguments = state::Json::object();
    (void)co_await m_services.host->invoke(std::move(command), std::move(arguments));
}

void HostRequests::applyScannerStatus(ScannerStatus status) {
    RegisterWriter::Batch batch(m_writer);
    const RegisterState& state = m_writer.state();
    if (state.scannerStatus != status) {
        m_writer.fields().scannerStatus = status;
        m_writer.mark(RegisterField::scannerStatus);
    }
    // The follow-up asked the cashier to grant access; once granted it is done.
    const bool askedForAccess =
        state.message && (*state.message == text(Locale::En, TextKey::scannerPermissionFollowUp) ||
                          *state.message == text(Locale::Ar, TextKey::scannerPermissionFollowUp));
    if (status == ScannerStatus::Ready && askedForAccess)
        m_writer.clearMessage();
}

QCoro::Task<> HostRequests::requestScannerAccess() {
    const RegisterState& state = m_writer.state();
    if (m_services.host == nullptr || !rules::canRequestScanner(state))
        co_return;
    const ScannerStatus status = state.scannerStatus;
    m_writer.fields().scannerRequestBusy = true;
    m_writer.mark(RegisterField::scannerStatus);

    state::HostAnswer answer;
    if (status == ScannerStatus::RestartRequired) {
        // The program restarts; an answer only comes back when it failed.
        answer = co_await m_services.host->invoke("restart_revodivi", state::Json::object());
    } else {
        // Opening the platform's settings only helps while permission is missing.
        state::Json arguments = state::Json::object();
        arguments["openSettings"] = status == ScannerStatus::PermissionRequired;
        answer = co_await m_services.host->invoke("request_scanner_access", std::move(arguments));
    }

    RegisterWriter::Batch batch(m_writer);
    if (!answer) {
        m_writer.setMessage(TextKey::scannerPermissionError);
    } else if (status != ScannerStatus::RestartRequired) {
        const bool stillMissing =
            answer->is_string() &&
            scannerStatusFromWord(answer->get<std::string>()) == ScannerStatus::PermissionRequired;
        if (stillMissing)
            m_writer.setMessage(TextKey::scannerPermissionFollowUp);
        else
            m_writer.clearMessage();
    }
    m_writer.fields().scannerRequestBusy = false;
    m_writer.mark(RegisterField::scannerStatus);
}

} // namespace revodivi::ui
