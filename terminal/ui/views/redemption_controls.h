#pragma once

#include "terminal/ui/controller/register_field.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace revodivi::ui {

class RegisterController;
struct RegisterState;

/// The typed points discount may be edited now.
[[nodiscard]] bool discountEditable(const RegisterState& state);

/// The customer's reserved reward may be ticked or unticked now.
[[nodiscard]] bool reservationSelectable(const RegisterState& state);

/// The points discount of a verified customer: the discount field, the
/// reserved reward when there is one, the allowed range, the refusal, what
/// the discount takes, and the note that spending points needs the
/// network.
class RedemptionControls : public QWidget {
    Q_OBJECT

public:
    explicit RedemptionControls(RegisterController& controller, QWidget* parent = nullptr);

    void redraw(RegisterFields fields);

private:
    RegisterController& m_controller;
    QLabel* m_discountLabel = nullptr;
    QLineEdit* m_discount = nullptr;
    QCheckBox* m_reserved = nullptr;
    QLabel* m_range = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_deduction = nullptr;
    QLabel* m_offline = nullptr;
};

} // namespace revodivi::ui
