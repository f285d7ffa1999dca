#pragma once

#include "host/updates/updater.h"
#include "terminal/state/host_bridge.h"
#include "terminal/updates/updater_port.h"

namespace revodivi::host {

/// The terminal's updater port over the host's Updater; the restart goes
/// through the host's "restart_revodivi" command, as the interface would.
class HostUpdaterPort final : public updates::UpdaterPort {
public:
    HostUpdaterPort(Updater& updater, state::HostBridge& bridge)
        : m_updater(updater)
        , m_bridge(bridge) {}

    QCoro::Task<std::expected<std::optional<updates::FoundRelease>, QString>>
    check(std::chrono::milliseconds timeout) override;
    QCoro::Task<std::expected<updates::UpdateHandle, QString>>
    download(updates::UpdateHandle release, Progress progress,
             std::chrono::milliseconds timeout) override;
    QCoro::Task<std::expected<void, QString>> install(updates::UpdateHandle release,
                                                      updates::UpdateHandle downloaded) override;
    std::expected<void, QString> close(updates::UpdateHandle handle) override;
    QCoro::Task<std::expected<void, QString>> restart() override;

private:
    Updater& m_updater;
    state::HostBridge& m_bridge;
};

} // namespace revodivi::host
