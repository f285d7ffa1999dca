#pragma once

#include "terminal/ui/controller/register_state.h"

#include <QCoroTask>
#include <QFuture>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace revodivi::state {
class HostBridge;
}

namespace revodivi::ui {

/// Asks the host how its scanner listener is and applies the answer, unless
/// the host pushed a status while the question was on its way: a pushed
/// status is newer and wins.
class ScannerStatusPoller {
public:
    using Apply = std::function<void(ScannerStatus)>;

    ScannerStatusPoller(state::HostBridge& host, Apply apply);
    ~ScannerStatusPoller();

    ScannerStatusPoller(const ScannerStatusPoller&) = delete;
    ScannerStatusPoller& operator=(const ScannerStatusPoller&) = delete;

    /// A status the host pushed.
    void receive(ScannerStatus status);
    /// Asks the host; joins the question already on its way, if any. A failed
    /// question counts as the answer "unavailable".
    [[nodiscard]] QCoro::Task<> refresh();
    /// Nothing is applied afterwards.
    void dispose();

private:
    [[nodiscard]] QCoro::Task<> ask(std::shared_ptr<bool> alive);

    state::HostBridge& m_host;
    Apply m_apply;
    std::uint64_t m_generation = 0;
    bool m_disposed = false;
    std::optional<QFuture<void>> m_inFlight;
    /// Outlives this poller in the questions still on their way.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace revodivi::ui
