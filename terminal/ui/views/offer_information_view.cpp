#include "terminal/ui/views/offer_information_view.h"

#include "terminal/domain/offer_rules.h"
#include "terminal/ui/look/icons.h"
#include "terminal/ui/look/style_sheet.h"
#include "terminal/ui/text/locale_format.h"
#include "terminal/ui/views/offer_view_support.h"
#include "terminal/ui/views/points_sheet.h"
#include "terminal/ui/views/view_support.h"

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

QLabel* line(QWidget* parent, const char* objectName, const char* styleClass) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(objectName));
    look::setStyleClass(label, styleClass);
    label->setWordWrap(true);
    return label;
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
    m_title = line(this, "offerTitle", "value");
    m_customer = line(this, "offerCustomer", "small offer-customer");
    m_customer->setTextFormat(Qt::RichText);
    m_benefit = line(this, "offerBenefit", "small offer-benefit");
    m_minimum = line(this, "offerMinimum", "muted small");
    for (QLabel* label : {m_title, m_customer, m_benefit, m_minimum})
        column->addWidget(label);

    m_conditionsToggle = new QToolButton(this);
    m_conditionsToggle->setObjectName(QStringLiteral("offerConditionsToggle"));
    look::setStyleClass(m_conditionsToggle, "link-button");
    m_conditionsToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_conditionsToggle->setCheckable(true);
    m_conditionsToggle->setCursor(Qt::PointingHandCursor);
    column->addWidget(m_conditionsToggle, 0, Qt::AlignLeading);
    m_conditions = new QWidget(this);
    m_conditions->setObjectName(QStringLiteral("offerConditions"));
    look::setStyleClass(m_conditions, "offer-conditions");
    auto* inside = new QVBoxLayout(m_conditions);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->setSpacing(3);
    m_description = line(m_conditions, "offerDescription", "muted small");
    m_qualifying = line(m_conditions, "offerQualifying", "muted small");
    m_maximum = line(m_conditions, "offerMaximum", "muted small");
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
    m_customer->setText(QStringLiteral("<b>%1</b>: %2%3%4 %5%6%4")
                            .arg(text(locale, OfferText::customer).toHtmlEscaped())
                            .arg(kFirstStrongIsolate)
                            .arg(QString::fromStdString(customer.name).toHtmlEscaped())
                            .arg(kPopIsolate)
                            .arg(kLeftToRightIsolate)
                            .arg(QString::fromStdString(customer.masked_phone).toHtmlEscaped()));
    m_customer->setAccessibleName(text(locale, OfferText::customer) + QStringLiteral(": ") +
                                  QString::fromStdString(customer.name) + u' ' +
                                  QString::fromStdString(customer.masked_phone));

    const domain::OfferTerms& terms = details.terms;
    QString benefit;
    if (terms.kind == "percentage")
        benefit = text(locale, OfferText::percentage);
    else if (terms.kind == "fixed")
        benefit = text(locale, OfferText::fixed);
    else if (terms.kind == "bogo")
        benefit = text(locale, OfferText::bogo);
    if (isSet(terms.percentage_bps))
        benefit += QStringLiteral(" · ") + plainNumber(*terms.percentage_bps / 100.0) + u'%';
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
