#pragma once

#include "terminal/ui/controller/register_field.h"

#include <QLabel>

namespace revodivi::ui {

class RegisterController;

/// The red line under the footer while the sale cannot be recorded as it
/// stands: a refused discount or a currency that does not match.
class SaleAlertLine : public QLabel {
    Q_OBJECT

public:
    explicit SaleAlertLine(RegisterController& controller, QWidget* parent = nullptr);

    void redraw(RegisterFields fields);

private:
    RegisterController& m_controller;
};

} // namespace revodivi::ui
