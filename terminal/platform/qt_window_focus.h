#pragma once

#include "terminal/platform/window_focus.h"

#include <QPointer>

class QWindow;

namespace revodivi::platform {

/// Focus and visibility of one top-level window, from Qt's notifications.
class QtWindowFocus final : public WindowFocus {
    Q_OBJECT

public:
    explicit QtWindowFocus(QWindow* window, QObject* parent = nullptr);

private:
    QPointer<QWindow> m_window;
};

} // namespace revodivi::platform
