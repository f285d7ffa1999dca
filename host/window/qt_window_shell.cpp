#include "host/window/qt_window_shell.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace revodivi::host {

namespace {

std::int64_t physical(int logical, double scale) {
    return std::llround(logical * scale);
}

int logical(double length) {
    return static_cast<int>(std::lround(length));
}

} // namespace

ShellResult<std::optional<WorkArea>> QtWindowShell::currentWorkArea() {
    QScreen* screen = m_window.screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return std::optional<WorkArea>();
    const QRect area = screen->availableGeometry();
    const double scale = screen->devicePixelRatio();
    return std::optional<WorkArea>(WorkArea{physical(area.x(), scale), physical(area.y(), scale),
                                            physical(area.width(), scale),
                                            physical(area.height(), scale)});
}

ShellResult<core::PhysicalPosition> QtWindowShell::outerPosition() {
    const double scale = m_window.devicePixelRatioF();
    const QPoint origin = m_window.frameGeometry().topLeft();
    return core::PhysicalPosition{static_cast<std::int32_t>(physical(origin.x(), scale)),
                                  static_cast<std::int32_t>(physical(origin.y(), scale))};
}

ShellResult<PhysicalSize> QtWindowShell::outerSize() {
    const double scale = m_window.devicePixelRatioF();
    const QSize size = m_window.frameGeometry().size();
    return PhysicalSize{physical(size.width(), scale), physical(size.height(), scale)};
}

ShellResult<PhysicalSize> QtWindowShell::innerSize() {
    const double scale = m_window.devicePixelRatioF();
    return PhysicalSize{physical(m_window.width(), scale), physical(m_window.height(), scale)};
}

ShellResult<double> QtWindowShell::scaleFactor() {
    return m_window.devicePixelRatioF();
}

ShellResult<void> QtWindowShell::setMinimumSize(core::LogicalSize size) {
    m_window.setMinimumSize(logical(size.width), logical(size.height));
    return {};
}

ShellResult<void> QtWindowShell::setResizable(bool resizable) {
    m_resizable = resizable;
    if (resizable)
        m_window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return {};
}

ShellResult<void> QtWindowShell::setSize(core::LogicalSize size) {
    const QSize target(logical(size.width), logical(size.height));
    // A window that may not be resized is held at its size from above; its
    // minimum stays what the state asked for.
    m_window.setMaximumSize(m_resizable ? QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX) : target);
    m_window.resize(target);
    return {};
}

ShellResult<void> QtWindowShell::setPosition(core::PhysicalPosition position) {
    const double scale = m_window.devicePixelRatioF();
    m_window.move(logical(position.x / scale), logical(position.y / scale));
    return {};
}

ShellResult<void> QtWindowShell::setAlwaysOnTop(bool onTop) {
    if (m_window.windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return {};
    const bool visible = m_window.isVisible();
    m_window.setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    // Changing a flag hides a visible window; bring it back where it was.
    if (visible)
        m_window.show();
    return {};
}

ShellResult<void> QtWindowShell::startDrag() {
    QWindow* handle = m_window.windowHandle();
    if (handle == nullptr)
        return std::unexpected(QStringLiteral("The terminal window is not shown"));
    if (!handle->startSystemMove())
        return std::unexpected(QStringLiteral("The window system did not start a move"));
    return {};
}

} // namespace revodivi::host
