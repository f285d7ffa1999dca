#pragma once

#include "terminal/ui/controller/register_field.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace revodivi::ui {

class RegisterController;
namespace look {
class Spinner;
} // namespace look

/// The footer's totals: the total, the points row that opens the points
/// details, and the checkout button.
class CheckoutSummary : public QWidget {
    Q_OBJECT

public:
    explicit CheckoutSummary(RegisterController& controller, QWidget* parent = nullptr);

    void redraw(RegisterFields fields);

private:
    RegisterController& m_controller;
    QLabel* m_totalLabel = nullptr;
    QLabel* m_total = nullptr;
    QPushButton* m_pointsRow = nullptr;
    QLabel* m_pointsLabel = nullptr;
    QLabel* m_pointsValue = nullptr;
    QPushButton* m_checkout = nullptr;
    look::Spinner* m_checkoutSpinner = nullptr;
};

} // namespace revodivi::ui
