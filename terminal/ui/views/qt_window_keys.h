#pragma once

#include "terminal/platform/window_keys.h"

#include <QPointer>

class QWindow;

namespace revodivi::ui {

/// The window's keys, watched on its native window: every key press is seen
/// there once, before the focused control gets it, and is passed on as it is.
class QtWindowKeys final : public platform::WindowKeys {
    Q_OBJECT

public:
    explicit QtWindowKeys(QWindow* window, QObject* parent = nullptr);

    [[nodiscard]] bool editableFocused() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWindow> m_window;
};

} // namespace revodivi::ui
