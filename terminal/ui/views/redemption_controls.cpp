#include "terminal/ui/views/redemption_controls.h"

#include "terminal/ui/controller/input_limits.h"
#include "terminal/ui/controller/register_controller.h"
#include "terminal/ui/look/plain_text.h"
#include "terminal/ui/look/style_sheet.h"
#include "terminal/ui/text/composed_texts.h"
#include "terminal/ui/text/locale_format.h"
#include "terminal/ui/views/sale_view_support.h"
#include "terminal/ui/views/view_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace revodivi::ui {

namespace {

/// The quote and its refusal read the basket, the customer, the discount,
/// the catalogue and the network.
constexpr RegisterFields kControlFields =
    RegisterFields(RegisterField::locale) | RegisterField::customer | RegisterField::basket |
    RegisterField::discountInput | RegisterField::useReserved | RegisterField::catalogue |
    RegisterField::online;

} // namespace

RedemptionControls::RedemptionControls(RegisterController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    setObjectName(QStringLiteral("redemptionControls"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);

    m_discountLabel = look::plainLabel(this, "discountLabel", "caption");
    m_discount = new QLineEdit(this);
    m_discount->setMaxLength(static_cast<int>(kMaxAmountInput));
    m_discount->setObjectName(QStringLiteral("discount"));
    look::setStyleClass(m_discount, "card-field");
    m_discount->setPlaceholderText(QStringLiteral("0"));
    m_discount->setInputMethodHints(Qt::ImhFormattedNumbersOnly | Qt::ImhNoPredictiveText);
    m_discountLabel->setBuddy(m_discount);
    column->addWidget(m_discountLabel);
    column->addWidget(m_discount);

    m_reserved = new QCheckBox(this);
    m_reserved->setObjectName(QStringLiteral("useReserved"));
    look::setStyleClass(m_reserved, "tick-box");
    m_reserved->setCursor(Qt::PointingHandCursor);
    column->addWidget(m_reserved);

    m_range = look::plainLabel(this, "redemptionRange", "muted small", look::Wrap::Words);
    m_error = look::plainLabel(this, "redemptionError", "alert-line", look::Wrap::Words);
    m_deduction = look::plainLabel(this, "redemptionDeduction", "deduction", look::Wrap::Words);
    m_offline =
        look::plainLabel(this, "onlineRedemptionRequired", "muted small", look::Wrap::Words);
    for (QLabel* label : {m_range, m_error, m_deduction, m_offline})
        column->addWidget(label);

    connect(m_discount, &QLineEdit::textEdited, this,
            [this](const QString& typed) { m_controller.sale().setDiscountInput(typed); });
    connect(m_reserved, &QCheckBox::clicked, this,
            [this](bool ticked) { m_controller.sale().setUseReserved(ticked); });
    redraw(kControlFields);
}

void RedemptionControls::redraw(RegisterFields fields) {
    if (!(fields & kControlFields))
        return;
    const RegisterState& state = m_controller.state();
    if (!m_controller.showsVerifiedCustomer())
        return;
    const Locale locale = state.locale;
    const SaleFigures figures = m_controller.figures();
    std::optional<std::string_view> storeCurrency;
    if (state.currency)
        storeCurrency = *state.currency;

    const QString discountLabel = currencyLabel(locale, TextKey::discount, state.currency);
    setLabelTextIfChanged(m_discountLabel, discountLabel);
    m_discount->setAccessibleName(discountLabel);
    syncFieldText(m_discount, state.discountInput);
    setFieldInvalid(m_discount, figures.redemptionError.has_value());
    m_discount->setEnabled(m_controller.canEditDiscount());

    const auto& reservation = state.customer->pendingRedemption;
    m_reserved->setVisible(reservation.has_value());
    if (reservation) {
        setButtonText(m_reserved, text(locale, TextKey::useReserved) + u' ' +
                                      formatMoneyOrDash(locale, reservation->dollar_value,
                                                        std::string_view(reservation->currency)));
        m_reserved->setChecked(state.useReserved);
        m_reserved->setEnabled(m_controller.canUseReserved());
    }

    const QString range = redemptionRange(
        locale,
        formatMoneyOrDash(locale, static_cast<double>(figures.quote.minMinor), storeCurrency),
        formatMoneyOrDash(locale, static_cast<double>(figures.quote.maxMinor), storeCurrency));
    setLabelTextIfChanged(m_range, range);
    m_discount->setAccessibleDescription(range);

    const bool hadError = !m_error->isHidden();
    const QString previousError = m_error->text();
    m_error->setVisible(figures.redemptionError.has_value());
    if (figures.redemptionError) {
        setLabelTextIfChanged(m_error, text(locale, *figures.redemptionError));
        if (!hadError || previousError != m_error->text())
            announce(m_error, /*alert=*/true);
    }

    const bool deducts = figures.discountAboveZero() && !figures.redemptionError;
    m_deduction->setVisible(deducts);
    if (deducts) {
        setLabelTextIfChanged(
            m_deduction,
            redemptionSummary(locale, formatNumber(locale, figures.quote.points),
                              formatMoneyOrDash(locale, figures.discount, storeCurrency)));
    }

    m_offline->setVisible(!state.online);
    if (!state.online)
        setLabelTextIfChanged(m_offline, text(locale, TextKey::onlineRedemptionRequired));
}

} // namespace revodivi::ui
