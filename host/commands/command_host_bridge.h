#pragma once

#include "host/commands/command_bridge.h"
#include "terminal/state/host_bridge.h"

namespace revodivi::host {

/// Lets the terminal's stores reach the host's command table, as the
/// interface would through the window shell's bridge.
class CommandHostBridge final : public state::HostBridge {
public:
    explicit CommandHostBridge(const CommandBridge& bridge)
        : m_bridge(bridge) {}

    QCoro::Task<state::HostAnswer> invoke(std::string command, state::Json arguments) override {
        const CommandResult answer =
            co_await m_bridge.invoke(std::move(command), std::move(arguments));
        if (!answer)
            co_return std::unexpected(answer.error().toStdString());
        co_return *answer;
    }

private:
    const CommandBridge& m_bridge;
};

} // namespace revodivi::host
