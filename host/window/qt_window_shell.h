#pragma once

#include "host/window/window_shell.h"

class QWidget;

namespace revodivi::host {

/// WindowShell over a top-level Qt widget. Qt works in device-independent
/// pixels; physical pixels are those times the screen's device pixel ratio.
class QtWindowShell final : public WindowShell {
public:
    explicit QtWindowShell(QWidget& window)
        : m_window(window) {}

    ShellResult<std::optional<WorkArea>> currentWorkArea() override;
    ShellResult<core::PhysicalPosition> outerPosition() override;
    ShellResult<PhysicalSize> outerSize() override;
    ShellResult<PhysicalSize> innerSize() override;
    ShellResult<double> scaleFactor() override;

    ShellResult<void> setMinimumSize(core::LogicalSize size) override;
    ShellResult<void> setResizable(bool resizable) override;
    ShellResult<void> setSize(core::LogicalSize size) override;
    ShellResult<void> setPosition(core::PhysicalPosition position) override;
    ShellResult<void> setAlwaysOnTop(bool onTop) override;
    ShellResult<void> startDrag() override;

private:
    QWidget& m_window;
    bool m_resizable = true;
};

} // namespace revodivi::host
