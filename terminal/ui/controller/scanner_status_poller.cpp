#include "terminal/ui/controller/scanner_status_poller.h"

#include "terminal/state/host_bridge.h"

#include <QCoroFuture>
#include <QPromise>

namespace revodivi::ui {

ScannerStatusPoller::ScannerStatusPoller(state::HostBridge& host, Apply apply)
    : m_host(host)
    , m_apply(std::move(apply)) {}

ScannerStatusPoller::~ScannerStatusPoller() {
    dispose();
}

void ScannerStatusPoller::receive(ScannerStatus status) {
    ++m_generation;
    if (!m_disposed)
        m_apply(status);
}

QCoro::Task<> ScannerStatusPoller::refresh() {
    if (m_disposed)
        co_return;
    if (m_inFlight) {
        const QFuture<void> answered = *m_inFlight;
        co_await answered;
        co_return;
    }
    const std::shared_ptr<bool> alive = m_alive;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_inFlight = promise->future();
    co_await ask(alive);
    // Callers that joined meanwhile wait for this same answer.
    promise->finish();
    if (*alive)
        m_inFlight.reset();
}

QCoro::Task<> ScannerStatusPoller::ask(std::shared_ptr<bool> alive) {
    const std::uint64_t generation = m_generation;
    const state::HostAnswer answer =
        co_await m_host.invoke("get_scanner_status", state::Json::object());
    if (!*alive || m_disposed || generation != m_generation)
        co_return;
    ScannerStatus status = ScannerStatus::Unavailable;
    if (answer && answer->is_string())
        status = scannerStatusFromWord(answer->get<std::string>());
    m_apply(status);
}

void ScannerStatusPoller::dispose() {
    m_disposed = true;
    *m_alive = false;
}

} // namespace revodivi::ui
