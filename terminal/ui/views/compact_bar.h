#pragma once

#include "terminal/ui/controller/register_field.h"

#include <QFrame>

#include <functional>

class QToolButton;

namespace revodivi::ui {

class ElidedLabel;
class RegisterController;
namespace look {
class Dot;
} // namespace look

/// The one-line compact bar: brand zone (a drag zone), the last basket
/// line, the total, the live indicator and the expand button; a second
/// button while an update waits.
class CompactBar : public QFrame {
    Q_OBJECT

public:
    explicit CompactBar(RegisterController& controller, QWidget* parent = nullptr);

    /// The ready update's button text, or empty while none is ready.
    void setUpdateReady(const QString& label);

    void redraw(RegisterFields fields);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    RegisterController& m_controller;
    QWidget* m_brand = nullptr;
    ElidedLabel* m_lastCaption = nullptr;
    ElidedLabel* m_lastValue = nullptr;
    ElidedLabel* m_totalCaption = nullptr;
    ElidedLabel* m_totalValue = nullptr;
    look::Dot* m_liveDot = nullptr;
    ElidedLabel* m_liveWord = nullptr;
    QToolButton* m_expand = nullptr;
    QToolButton* m_update = nullptr;
};

} // namespace revodivi::ui
