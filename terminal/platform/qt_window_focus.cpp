#include "terminal/platform/qt_window_focus.h"

#include <QGuiApplication>
#include <QWindow>

namespace revodivi::platform {

QtWindowFocus::QtWindowFocus(QWindow* window, QObject* parent)
    : WindowFocus(parent)
    , m_window(window) {
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
        if (focused != nullptr && focused == m_window)
            emit focusGained();
    });
    if (window != nullptr)
        connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
            if (visible)
                emit becameVisible();
        });
}

} // namespace revodivi::platform
