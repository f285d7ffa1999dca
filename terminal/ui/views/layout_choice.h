#pragma once

#include "terminal/ui/controller/register_state.h"

namespace revodivi::ui {

/// The four layouts of the window, and the pairing layout's restoring form.
enum class Layout { Restoring, Pairing, Expanded, Compact, EdgeTab };

/// First match wins: the pairing layout whenever the register is neither
/// paired nor in demo mode, whatever the window state; then the state.
[[nodiscard]] Layout chooseLayout(const RegisterState& state);

} // namespace revodivi::ui
