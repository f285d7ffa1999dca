#pragma once

#include "terminal/ui/controller/register_field.h"

#include <QWidget>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace revodivi::ui {

class RegisterController;

/// The manual amount form: amount, optional name and the add button, with
/// the refusal line under it. Three columns; two and the button on a row
/// of its own when the form is narrow.
class ManualItemForm : public QWidget {
    Q_OBJECT

public:
    /// At this width and below the form takes its narrow arrangement.
    static constexpr int kNarrowWidth = 380;

    explicit ManualItemForm(RegisterController& controller, QWidget* parent = nullptr);

    void redraw(RegisterFields fields);

    /// True while the button sits on a row of its own.
    [[nodiscard]] bool isNarrow() const { return m_narrow; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(bool narrow);
    void submit();

    RegisterController& m_controller;
    QGridLayout* m_grid = nullptr;
    QLabel* m_amountLabel = nullptr;
    QLineEdit* m_amount = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLineEdit* m_name = nullptr;
    QPushButton* m_add = nullptr;
    QLabel* m_invalid = nullptr;
    bool m_narrow = false;
    bool m_arranged = false;
};

} // namespace revodivi::ui
