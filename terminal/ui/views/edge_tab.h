#pragma once

#include "terminal/ui/controller/register_field.h"

#include <QAbstractButton>

namespace revodivi::ui {

class RegisterController;

/// The tab parked at a screen edge: the whole window is one button that
/// brings the register back. Dots for the connection and a ready update,
/// and an arrow pointing back into the screen.
class EdgeTab : public QAbstractButton {
    Q_OBJECT

public:
    explicit EdgeTab(RegisterController& controller, QWidget* parent = nullptr);

    /// The ready update's text (updateReady with its version), or empty.
    void setUpdateReady(const QString& readyText);

    void redraw(RegisterFields fields);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void retitle();

    RegisterController& m_controller;
    QString m_readyText;
};

} // namespace revodivi::ui
