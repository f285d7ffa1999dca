#pragma once

#include "terminal/ui/controller/register_field.h"

#include <QFrame>

#include <functional>

class QLabel;
class QToolButton;

namespace revodivi::ui {

class RegisterController;

/// The header of the pairing and expanded layouts: the logo at the start,
/// the grip in the middle, the window buttons at the end. A primary-button
/// press on the header outside its buttons starts a window drag.
class HeaderBar : public QFrame {
    Q_OBJECT

public:
    enum class Buttons { PairingSet, ExpandedSet };

    HeaderBar(RegisterController& controller, Buttons buttons, QWidget* parent = nullptr);

    /// The update check behind the header's button; the button shows only
    /// with the native host and a check to run.
    void setUpdateCheck(std::function<void()> check);

    void redraw(RegisterFields fields);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QToolButton* addButton(const char* objectName);

    RegisterController& m_controller;
    std::function<void()> m_updateCheck;
    QLabel* m_logo = nullptr;
    QToolButton* m_update = nullptr;
    QToolButton* m_language = nullptr;
    QToolButton* m_compact = nullptr;
    QToolButton* m_hide = nullptr;
};

} // namespace revodivi::ui
