#pragma once

#include "terminal/domain/product.h"
#include "terminal/ui/text/locale.h"

#include <QFrame>

#include <optional>
#include <string>

class QGroupBox;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace revodivi::ui {

class ElidedLabel;
class RegisterController;

/// One basket line: name and unit price, the quantity control, the line
/// total and the remove button. A row belongs to one product id for its
/// whole life and is redrawn in place when its line changes.
class BasketRow : public QFrame {
    Q_OBJECT

public:
    BasketRow(RegisterController& controller, std::string productId, QWidget* parent = nullptr);

    [[nodiscard]] const std::string& productId() const { return m_productId; }

    /// Redraws the row for the line as it is now; nothing is touched when
    /// neither the line nor the locale changed.
    void setLine(const domain::BasketLine& line, Locale locale);

private:
    void retitle(Locale locale);

    RegisterController& m_controller;
    std::string m_productId;
    std::optional<domain::BasketLine> m_line;
    std::optional<Locale> m_locale;
    std::int64_t m_quantity = 0;
    QVBoxLayout* m_names = nullptr;
    ElidedLabel* m_name = nullptr;
    ElidedLabel* m_unit = nullptr;
    QGroupBox* m_quantityControl = nullptr;
    QToolButton* m_decrease = nullptr;
    QLabel* m_quantityText = nullptr;
    QToolButton* m_increase = nullptr;
    QLabel* m_lineTotal = nullptr;
    QToolButton* m_remove = nullptr;
};

} // namespace revodivi::ui
