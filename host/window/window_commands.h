#pragma once

#include "core/revodivi_state.h"
#include "host/commands/command_table.h"
#include "host/window/window_shell.h"

namespace revodivi::host {

inline constexpr auto kNoActiveMonitor = "No active monitor was found";
inline constexpr auto kUnsupportedWindowState = "Unsupported terminal window state";

/// Switches the window to the state named by `word` and remembers the expanded
/// geometry while collapsed. Answers null, or the first failure's text.
[[nodiscard]] CommandResult setWindowState(WindowShell& shell, core::RevodiviState& state,
                                           const QString& word);

/// Opening placement at the top-right of the work area. Every failure only
/// skips the step: the window keeps the place the window system gave it.
void placeWindowAtTopRight(WindowShell& shell);

/// Registers set_revodivi_window_state and start_revodivi_drag. Without a
/// shell (the command-line tool) both answer that they need the window.
void addWindowCommands(CommandTable& table, WindowShell* shell, core::RevodiviState& state);

} // namespace revodivi::host
