#include "terminal/ui/views/basket_row.h"

#include "terminal/domain/json_number.h"
#include "terminal/ui/controller/register_controller.h"
#include "terminal/ui/look/controls.h"
#include "terminal/ui/look/icons.h"
#include "terminal/ui/look/plain_text.h"
#include "terminal/ui/look/style_sheet.h"
#include "terminal/ui/text/locale_format.h"
#include "terminal/ui/views/elided_label.h"
#include "terminal/ui/views/view_support.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace revodivi::ui {

namespace {

constexpr int kLineTotalWidth = 64;

} // namespace

BasketRow::BasketRow(RegisterController& controller, std::string productId, QWidget* parent)
    : QFrame(parent)
    , m_controller(controller)
    , m_productId(std::move(productId)) {
    setObjectName(QStringLiteral("basketRow"));
    look::setStyleClass(this, "sale-row");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 7, 0, 7);
    row->setSpacing(8);

    m_names = new QVBoxLayout();
    auto* names = m_names;
    m_name = look::styled<ElidedLabel>(this, "lineName", "row-name");
    m_unit = look::styled<ElidedLabel>(this, "lineUnit", "caption");
    names->addWidget(m_name);
    names->addWidget(m_unit);
    row->addLayout(names, 1);

    m_quantityControl = new QGroupBox(this);
    m_quantityControl->setObjectName(QStringLiteral("quantityControl"));
    look::setStyleClass(m_quantityControl, "quantity-control");
    auto* stepper = new QHBoxLayout(m_quantityControl);
    stepper->setContentsMargins(2, 2, 2, 2);
    stepper->setSpacing(0);
    m_decrease = look::iconButton(m_quantityControl, "decrease", "step-button",
                                  look::IconName::Minus, look::kBodyText);
    m_quantityText = look::plainLabel(m_quantityControl, "quantityText", "quantity-text");
    m_quantityText->setAlignment(Qt::AlignCenter);
    m_increase = look::iconButton(m_quantityControl, "increase", "step-button",
                                  look::IconName::Plus, look::kBodyText);
    stepper->addWidget(m_decrease);
    stepper->addWidget(m_quantityText);
    stepper->addWidget(m_increase);
    row->addWidget(m_quantityControl, 0, Qt::AlignVCenter);

    m_lineTotal = look::plainLabel(this, "lineTotal", "value");
    m_lineTotal->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    // Room for most totals, so the quantity controls line up row under row.
    m_lineTotal->setMinimumWidth(kLineTotalWidth);
    row->addWidget(m_lineTotal, 0, Qt::AlignVCenter);

    m_remove =
        look::iconButton(this, "remove", "remove-button", look::IconName::Trash, look::kMutedText);
    row->addWidget(m_remove, 0, Qt::AlignVCenter);

    // A quantity of 0 removes the line, and with it this row: the row is
    // deleted later, after the click has been handled.
    connect(m_decrease, &QToolButton::clicked, this,
            [this] { m_controller.sale().setLineQuantity(m_productId, m_quantity - 1); });
    connect(m_increase, &QToolButton::clicked, this,
            [this] { m_controller.sale().setLineQuantity(m_productId, m_quantity + 1); });
    connect(m_remove, &QToolButton::clicked, this,
            [this] { m_controller.sale().removeLine(m_productId); });
}

void BasketRow::setLine(const domain::BasketLine& line, Locale locale) {
    if (m_line == line && m_locale == locale)
        return;
    if (m_locale != locale)
        retitle(locale);
    m_line = line;
    m_locale = locale;
    m_quantity = domain::toSafeInteger(line.quantity).value_or(0);

    const domain::Product& product = line.product;
    const std::string& name =
        locale == Locale::Ar && !product.nameAr.empty() ? product.nameAr : product.name;
    const std::string_view currency(product.currency);
    setLabelText(m_name, QString::fromStdString(name));
    const QString quantity = asciiNumber(m_quantity);
    setLabelText(m_unit, formatMoneyOrDash(locale, product.priceMinor, currency) +
                             QStringLiteral(" ×") + u' ' + quantity);
    setLabelText(m_quantityText, quantity);
    setLabelText(m_lineTotal,
                 formatMoneyOrDash(locale, product.priceMinor * line.quantity, currency));
}

void BasketRow::retitle(Locale locale) {
    layout()->setContentsMargins(0, verticalRoom(locale, 7, 3), 0, verticalRoom(locale, 7, 3));
    m_names->setSpacing(verticalRoom(locale, 1, 0));
    m_quantityControl->setAccessibleName(text(locale, TextKey::quantity));
    setButtonTitle(m_decrease, text(locale, TextKey::decrease));
    setButtonTitle(m_increase, text(locale, TextKey::increase));
    setButtonTitle(m_remove, text(locale, TextKey::remove));
}

} // namespace revodivi::ui
