#pragma once

#include "terminal/ui/controller/register_field.h"

#include <QFrame>

class QStackedWidget;

namespace revodivi::ui {

class ElidedLabel;
class RegisterController;
class WrappingButton;
namespace look {
class Dot;
class Spinner;
} // namespace look

/// The connection strip: status indicator, title, subtitle and the action
/// button that unpairs. Announced politely when it changes.
class ConnectionStrip : public QFrame {
    Q_OBJECT

public:
    explicit ConnectionStrip(RegisterController& controller, QWidget* parent = nullptr);

    void redraw(RegisterFields fields);

private:
    RegisterController& m_controller;
    QStackedWidget* m_indicator = nullptr;
    look::Spinner* m_spinner = nullptr;
    look::Dot* m_dot = nullptr;
    ElidedLabel* m_title = nullptr;
    ElidedLabel* m_subtitle = nullptr;
    WrappingButton* m_action = nullptr;
    QString m_announced;
};

} // namespace revodivi::ui
