#pragma once

#include "terminal/ui/controller/register_field.h"

#include <QFrame>

class QLabel;
class QToolButton;

namespace revodivi::ui {

class RegisterController;

/// The footer's one message: icon, text and a close button. Errors are red
/// and announced as alerts, everything else green and announced as status.
class MessageLine : public QFrame {
    Q_OBJECT

public:
    explicit MessageLine(RegisterController& controller, QWidget* parent = nullptr);

    void redraw(RegisterFields fields);

private:
    RegisterController& m_controller;
    QLabel* m_icon = nullptr;
    QLabel* m_text = nullptr;
    QToolButton* m_close = nullptr;
};

} // namespace revodivi::ui
