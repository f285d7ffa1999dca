#include "terminal/ui/views/checkout_summary.h"

#include "core/detached_task.h"
#include "terminal/ui/controller/register_controller.h"
#include "terminal/ui/look/button_shadow.h"
#include "terminal/ui/look/controls.h"
#include "terminal/ui/look/icons.h"
#include "terminal/ui/look/palette.h"
#include "terminal/ui/look/plain_text.h"
#include "terminal/ui/look/spinner.h"
#include "terminal/ui/text/composed_texts.h"
#include "terminal/ui/text/locale_format.h"
#include "terminal/ui/views/sale_view_support.h"
#include "terminal/ui/views/view_support.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace revodivi::ui {

namespace {

constexpr QSize kHelpIconSize{14, 14};

} // namespace

CheckoutSummary::CheckoutSummary(RegisterController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    setObjectName(QStringLiteral("checkoutSummary"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 3); // room for the button's shadow
    column->setSpacing(7);

    auto* totalRow = new QHBoxLayout();
    m_totalLabel = look::plainLabel(this, "saleTotalLabel", "total-label");
    m_total = look::plainLabel(this, "saleTotal", "total-value");
    totalRow->addWidget(m_totalLabel, 1, Qt::AlignVCenter);
    totalRow->addWidget(m_total, 0, Qt::AlignVCenter);
    column->addLayout(totalRow);

    m_pointsRow = look::button(this, "pointsRow", "points-row");
    auto* points = new QHBoxLayout(m_pointsRow);
    points->setContentsMargins(10, 0, 8, 0);
    points->setSpacing(6);
    m_pointsLabel = look::plainLabel(m_pointsRow, "pointsLabel");
    m_pointsValue = look::plainLabel(m_pointsRow, "pointsValue", "points-value");
    QLabel* help = look::plainLabel(m_pointsRow, "pointsHelpIcon");
    help->setPixmap(look::iconPixmap(look::IconName::CircleHelp, look::kBrand, kHelpIconSize,
                                     devicePixelRatioF()));
    for (QLabel* label : {m_pointsLabel, m_pointsValue, help}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        points->addWidget(label, label == m_pointsLabel ? 1 : 0, Qt::AlignVCenter);
    }
    column->addWidget(m_pointsRow);
    connect(m_pointsRow, &QPushButton::clicked, this,
            [this] { m_controller.setPointsSheetOpen(true); });

    m_checkout = look::button(this, "checkout", "primary-button");
    m_checkoutSpinner = look::buttonSpinner(m_checkout);
    look::addPrimaryButtonShadow(m_checkout);
    column->addWidget(m_checkout);
    connect(m_checkout, &QPushButton::clicked, this,
            [this] { core::launchDetached(m_controller.sale().checkout()); });

    redraw(kSaleFigureFields);
}

void CheckoutSummary::redraw(RegisterFields fields) {
    if (!(fields & kSaleFigureFields))
        return;
    const RegisterState& state = m_controller.state();
    const Locale locale = state.locale;
    const SaleFigures figures = m_controller.figures();
    std::optional<std::string_view> currency;
    if (state.currency)
        currency = *state.currency;

    if (fields & RegisterField::locale)
        setLabelText(m_totalLabel, text(locale, TextKey::total));
    setLabelTextIfChanged(m_total, formatMoneyOrDash(locale, figures.shownTotal, currency));

    const bool discounted = figures.discountAboveZero();
    const QString earns = text(locale, discounted ? TextKey::noRedemptionEarnings : TextKey::earns);
    const QString award = pointsAward(locale, figures.award);
    setLabelTextIfChanged(m_pointsLabel, earns);
    setLabelTextIfChanged(m_pointsValue, award);
    m_pointsRow->setAccessibleName(earns + u' ' + award);

    const TextKey label = state.actionLock ? TextKey::saving
                          : discounted     ? TextKey::completeWithRedemption
                                           : TextKey::markPaid;
    setButtonText(m_checkout, text(locale, label));
    m_checkoutSpinner->setAccessibleName(text(locale, TextKey::saving));
    m_checkoutSpinner->setVisible(state.actionLock);
    m_checkout->setEnabled(m_controller.canCheckout());
}

} // namespace revodivi::ui
