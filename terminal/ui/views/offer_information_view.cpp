#include "terminal/ui/views/offer_information_view.h"

#include "terminal/domain/offer_rules.h"
#include "terminal/ui/look/controls.h"
#include "terminal/ui/look/icons.h"
#include "terminal/ui/look/plain_text.h"
#include "terminal/ui/look/style_sheet.h"
#include "terminal/ui/text/bidi_marks.h"
#include "terminal/ui/text/composed_texts.h"
#include "terminal/ui/text/locale_format.h"
#include "terminal/ui/views/offer_view_support.h"
#include "terminal/ui/views/points_sheet.h"
#include "terminal/ui/views/view_support.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace revodivi::ui {

namespace {

using domain::OfferText;

// Bidirectional isolates keep a name in either script and a phone number
// from reordering the text around them.
constexpr QChar kFirstStrongIsolate{0x2068};
constexpr QChar kLeftToRightIsolate{0x2066};
constexpr QChar kPopIsolate{0x2069};

bool isSet(const std::optional<domain::JsonNumber>& amount) {
    return amount && *amount != 0;
}

void setOptionalText(QLabel* label, const QString& text) {
    setLabelText(label, text);
    label->setVisible(!text.isEmpty());
}

} // namespace

OfferInformationView::OfferInformationView(QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("offerInformation"));
    look::setStyleClass(this, "offer-information");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_title = look::plainLabel(this, "offerTitle", "value", look::Wrap::Words);
    m_customerCaption = look::plainLabel(this, "offerCustomerCaption", "small strong");
    m_customer = look::plainLabel(this, "offerCustomer", "small offer-customer", look::Wrap::Words);
    m_benefit = look::plainLabel(this, "offerBenefit", "small offer-benefit", look::Wrap::Words);
    m_minimum = look::plainLabel(this, "offerMinimum", "muted small", look::Wrap::Words);
    auto* customerRow = new QHBoxLayout();
    customerRow->setSpacing(4);
    customerRow->addWidget(m_customerCaption, 0, Qt::AlignTop);
    customerRow->addWidget(m_customer, 1);
    column->addWidget(m_title);
    column->addLayout(customerRow);
    column->addWidget(m_benefit);
    column->addWidget(m_minimum);

    m_conditionsToggle = look::button<QToolButton>(this, "offerConditionsToggle", "link-button");
    m_conditionsToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_conditionsToggle->setCheckable(true);
    column->addWidget(m_conditionsToggle, 0, Qt::AlignLeading);
    m_conditions = look::styled<QWidget>(this, "offerConditions", "offer-conditions");
    auto* inside = new QVBoxLayout(m_conditions);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->setSpacing(3);
    m_description =
        look::plainLabel(m_conditions, "offerDescription", "muted small", look::Wrap::Words);
    m_qualifying =
        look::plainLabel(m_conditions, "offerQualifying", "muted small", look::Wrap::Words);
    m_maximum = look::plainLabel(m_conditions, "offerMaximum", "muted small", look::Wrap::Words);
    for (QLabel* label : {m_description, m_qualifying, m_maximum})
        inside->addWidget(label);
    column->addWidget(m_conditions);
    connect(m_conditionsToggle, &QToolButton::toggled, this,
            &OfferInformationView::setConditionsOpen);
    setConditionsOpen(false);
}

void OfferInformationView::setConditionsOpen(bool open) {
    m_conditions->setVisible(open);
    m_conditionsToggle->setIcon(look::icon(
        open ? look::IconName::ChevronUp : look::IconName::ChevronDown, look::kMutedText));
}

void OfferInformationView::showOffer(const domain::OfferDetails& details, Locale locale) {
    if (m_shown == details && m_locale == locale)
        return;
    m_shown = details;
    m_locale = locale;
    const std::string word(localeWord(locale));
    const std::optional<std::string_view> currency =
        details.currency.empty() ? std::nullopt : std::optional<std::string_view>(details.currency);
    const auto money = [&](const std::optional<domain::JsonNumber>& amount) {
        return formatMoneyOrDash(locale, amount.value_or(0), currency);
    };
    const auto localized = [&](const std::string& text) {
        return QString::fromStdString(domain::pickLocalizedText(text, word));
    };

    setLabelText(m_title, localized(details.title));
    setDirectionFromContent(m_title);

    const domain::OfferCustomer customer = details.customer.value_or(domain::OfferCustomer{});
    const QString name = QString::fromStdString(customer.name);
    const QString phone = QString::fromStdString(customer.masked_phone);
    setLabelText(m_customerCaption, text(locale, OfferText::customer) + u':');
    // Opened in the locale's direction, so that in Arabic the name comes
    // first, beside the caption.
    look::setPlainText(m_customer,
                       localeLine(locale, kFirstStrongIsolate + name + kPopIsolate + u' ' +
                                              kLeftToRightIsolate + phone + kPopIsolate));
    m_customer->setAccessibleName(text(locale, OfferText::customer) + QStringLiteral(": ") + name +
                                  u' ' + phone);

    const domain::OfferTerms& terms = details.terms;
    QString benefit;
    if (terms.kind == "percentage")
        benefit = text(locale, OfferText::percentage);
    else if (terms.kind == "fixed")
        benefit = text(locale, OfferText::fixed);
    else if (terms.kind == "bogo")
        benefit = text(locale, OfferText::bogo);
    if (isSet(terms.percentage_bps))
        benefit +=
            QStringLiteral(" · ") + percentText(locale, plainNumber(*terms.percentage_bps / 100.0));
    else if (isSet(terms.amount_minor))
        benefit += QStringLiteral(" · ") + money(terms.amount_minor);
    setOptionalText(m_benefit, benefit);
    setOptionalText(m_minimum, isSet(terms.minimum_spend_minor)
                                   ? text(locale, OfferText::minimumLabel) + QStringLiteral(": ") +
                                         money(terms.minimum_spend_minor)
                                   : QString());

    m_conditionsToggle->setText(text(locale, OfferText::details));
    m_conditionsToggle->setAccessibleName(text(locale, OfferText::details));
    setOptionalText(m_description, localized(details.description));
    setOptionalText(m_qualifying, localized(terms.qualifying_item_label));
    setOptionalText(m_maximum, isSet(terms.maximum_discount_minor)
                                   ? text(locale, OfferText::maximumLabel) + QStringLiteral(": ") +
                                         money(terms.maximum_discount_minor)
                                   : QString());
}

} // namespace revodivi::ui
