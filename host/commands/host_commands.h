#pragma once

#include "core/revodivi_state.h"
#include "host/commands/command_table.h"
#include "host/commands/event_bridge.h"
#include "host/window/window_shell.h"

#include <expected>
#include <functional>

namespace revodivi::host {

/// What the command table works on. The command-line tool has no window and
/// no restart; their commands then answer that they need the terminal window.
struct HostContext {
    core::RevodiviState& state;
    EventBridge& events;
    QString appDataDir;
    WindowShell* window = nullptr;
    /// Relaunches the terminal; answers why when it cannot.
    std::function<std::expected<void, QString>()> restart;
};

/// The fourteen host commands by exact name.
[[nodiscard]] CommandTable buildHostCommands(const HostContext& context);

} // namespace revodivi::host
