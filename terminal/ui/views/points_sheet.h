#pragma once

#include "terminal/ui/controller/register_field.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;

namespace revodivi::ui {

class RegisterController;

/// How points work: the points this sale earns, the loyalty rule's rate
/// and version, and the note that the server has the last word. The
/// content of a sheet; every close asks the register to close it.
class PointsSheet : public QWidget {
    Q_OBJECT

public:
    explicit PointsSheet(RegisterController& controller, QWidget* parent = nullptr);

    void redraw(RegisterFields fields);

private:
    RegisterController& m_controller;
    QToolButton* m_closeIcon = nullptr;
    QLabel* m_badge = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_rate = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_note = nullptr;
    QPushButton* m_close = nullptr;
};

/// A rule's decimal as a plain number with ASCII digits: "1", "1.5".
[[nodiscard]] QString plainNumber(double value);

} // namespace revodivi::ui
