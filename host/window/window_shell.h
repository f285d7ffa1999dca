#pragma once

#include "host/window/window_geometry.h"

#include <QString>

#include <expected>
#include <optional>

namespace revodivi::host {

template <typename T> using ShellResult = std::expected<T, QString>;

/// What the host needs of the window system for one window. Queries and
/// setters answer the window system's own error text when they fail.
class WindowShell {
public:
    virtual ~WindowShell() = default;

    /// The work area of the window's current monitor; nothing when there is none.
    [[nodiscard]] virtual ShellResult<std::optional<WorkArea>> currentWorkArea() = 0;
    [[nodiscard]] virtual ShellResult<core::PhysicalPosition> outerPosition() = 0;
    [[nodiscard]] virtual ShellResult<PhysicalSize> outerSize() = 0;
    [[nodiscard]] virtual ShellResult<PhysicalSize> innerSize() = 0;
    [[nodiscard]] virtual ShellResult<double> scaleFactor() = 0;

    [[nodiscard]] virtual ShellResult<void> setMinimumSize(core::LogicalSize size) = 0;
    [[nodiscard]] virtual ShellResult<void> setResizable(bool resizable) = 0;
    [[nodiscard]] virtual ShellResult<void> setSize(core::LogicalSize size) = 0;
    [[nodiscard]] virtual ShellResult<void> setPosition(core::PhysicalPosition position) = 0;
    [[nodiscard]] virtual ShellResult<void> setAlwaysOnTop(bool onTop) = 0;
    /// A native move that follows the pointer until the button is released.
    [[nodiscard]] virtual ShellResult<void> startDrag() = 0;
};

} // namespace revodivi::host
