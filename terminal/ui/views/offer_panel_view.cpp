#include "terminal/ui/views/offer_panel_view.h"

#include "terminal/domain/money_format.h"
#include "terminal/ui/controller/offer_checkout_panel.h"
#include "terminal/ui/look/controls.h"
#include "terminal/ui/look/icons.h"
#include "terminal/ui/look/plain_text.h"
#include "terminal/ui/look/style_sheet.h"
#include "terminal/ui/views/offer_information_view.h"
#include "terminal/ui/views/offer_view_support.h"
#include "terminal/ui/views/sale_view_support.h"
#include "terminal/ui/views/view_support.h"
#include "terminal/ui/views/wrapping_button.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace revodivi::ui {

namespace {

using domain::OfferText;

constexpr int kMaxCodeLength = 36;
constexpr QSize kHeadingIconSize{18, 18};

QString currencyLabel(Locale locale, OfferText key, const std::string& currency) {
    return text(locale, key) + QStringLiteral(" (") + QString::fromStdString(currency) + u')';
}

} // namespace

OfferPanelView::OfferPanelView(OfferCheckoutPanel& panel, QWidget* parent)
    : QFrame(parent)
    , m_panel(panel) {
    setObjectName(QStringLiteral("offerPanel"));
    look::setStyleClass(this, "section-card offer-checkout");
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 12);
    column->setSpacing(8);

    auto* header = new QHBoxLayout();
    header->setSpacing(7);
    QLabel* icon = look::plainLabel(this, "offerIcon");
    icon->setPixmap(look::iconPixmap(look::IconName::Offer, look::kBrand, kHeadingIconSize,
                                     devicePixelRatioF()));
    header->addWidget(icon, 0, Qt::AlignVCenter);
    m_heading = look::plainLabel(this, "offerHeading", "value");
    header->addWidget(m_heading, 1, Qt::AlignVCenter);
    m_remove = look::iconButton(this, "removeOffer", "icon-button", look::IconName::Close,
                                look::kMutedText);
    header->addWidget(m_remove, 0, Qt::AlignVCenter);
    column->addLayout(header);

    m_information = new OfferInformationView(this);
    column->addWidget(m_information);
    m_busy = look::plainLabel(this, "offerBusy", "muted small offer-hint", look::Wrap::Words);
    column->addWidget(m_busy);

    m_codeGroup = look::styled<QWidget>(this, "offerCodeGroup", "offer-code-input");
    auto* codeColumn = new QVBoxLayout(m_codeGroup);
    codeColumn->setContentsMargins(0, 0, 0, 0);
    codeColumn->setSpacing(4);
    m_codeLabel = look::plainLabel(m_codeGroup, "offerCodeLabel", "caption", look::Wrap::Words);
    m_code = look::styled<QLineEdit>(m_codeGroup, "offerCode", "card-field");
    m_code->setMaxLength(kMaxCodeLength);
    // Codes are Latin letters and digits whatever the register's language.
    m_code->setLayoutDirection(Qt::LeftToRight);
    m_code->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    // Shown in capitals; the panel keeps the case that was typed.
    QFont capitals = m_code->font();
    capitals.setCapitalization(QFont::AllUppercase);
    m_code->setFont(capitals);
    m_codeLabel->setBuddy(m_code);
    codeColumn->addWidget(m_codeLabel);
    codeColumn->addWidget(m_code);
    column->addWidget(m_codeGroup);

    m_catalogue = look::plainLabel(this, "offerCatalogueRefusal", "alert-line", look::Wrap::Words);
    column->addWidget(m_catalogue);
    m_addPurchase =
        look::plainLabel(this, "offerAddPurchase", "muted small offer-hint", look::Wrap::Words);
    column->addWidget(m_addPurchase);

    m_eligibility = look::styled<QWidget>(this, "offerEligibility", "offer-eligibility");
    auto* eligibility = new QVBoxLayout(m_eligibility);
    eligibility->setContentsMargins(0, 0, 0, 0);
    eligibility->setSpacing(4);
    m_partial = look::styled<QCheckBox>(m_eligibility, "offerPartial", "tick-box offer-partial");
    eligibility->addWidget(m_partial);
    m_eligibleLabel =
        look::plainLabel(m_eligibility, "offerEligibleLabel", "caption", look::Wrap::Words);
    m_eligible = look::styled<QLineEdit>(m_eligibility, "offerEligible", "card-field");
    m_eligible->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_eligibleLabel->setBuddy(m_eligible);
    m_freeLabel = look::plainLabel(m_eligibility, "offerFreeLabel", "caption", look::Wrap::Words);
    m_free = look::styled<QLineEdit>(m_eligibility, "offerFreeItem", "card-field");
    m_free->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_freeLabel->setBuddy(m_free);
    for (QWidget* widget :
         {static_cast<QWidget*>(m_eligibleLabel), static_cast<QWidget*>(m_eligible),
          static_cast<QWidget*>(m_freeLabel), static_cast<QWidget*>(m_free)})
        eligibility->addWidget(widget);
    column->addWidget(m_eligibility);

    m_attemptHint =
        look::plainLabel(this, "offerAttemptHint", "muted small offer-hint", look::Wrap::Words);
    column->addWidget(m_attemptHint);

    m_recovery = look::styled<QFrame>(this, "offerRecovery", "offer-recovery");
    auto* recovery = new QVBoxLayout(m_recovery);
    recovery->setContentsMargins(0, 0, 0, 0);
    recovery->setSpacing(5);
    m_recoverySummary =
        look::plainLabel(m_recovery, "offerRecoverySummary", "section-title", look::Wrap::Words);
    recovery->addWidget(m_recoverySummary);
    m_resumeButtons = new QVBoxLayout();
    m_resumeButtons->setSpacing(5);
    recovery->addLayout(m_resumeButtons);
    column->addWidget(m_recovery);

    connect(m_remove, &QToolButton::clicked, this, [this] { m_panel.remove(); });
    connect(m_code, &QLineEdit::textEdited, this,
            [this](const QString& typed) { m_panel.setCodeText(typed); });
    connect(m_partial, &QCheckBox::clicked, this,
            [this](bool ticked) { m_panel.setPartOnly(ticked); });
    connect(m_eligible, &QLineEdit::textEdited, this,
            [this](const QString& typed) { m_panel.setEligibleText(typed); });
    connect(m_free, &QLineEdit::textEdited, this,
            [this](const QString& typed) { m_panel.setFreeItemText(typed); });
}

void OfferPanelView::redraw(Locale locale) {
    const OfferPanelState& state = m_panel.state();
    if (!m_textsDrawn || locale != m_locale) {
        m_textsDrawn = true;
        m_locale = locale;
        redrawTexts(locale);
        m_attemptsShown.clear();
    }
    const bool active = state.activeAttempt.has_value();
    m_remove->setEnabled(m_panel.canRemove());

    m_information->setVisible(state.details.has_value());
    if (state.details)
        m_information->showOffer(*state.details, locale);
    m_busy->setVisible(m_panel.showsInspecting());
    m_codeGroup->setVisible(m_panel.showsCodeField());
    syncFieldText(m_code, state.codeText);

    redrawEligibility(locale);

    m_attemptHint->setVisible(active);
    if (active) {
        setLabelText(m_attemptHint, text(locale, OfferText::recovery) + QStringLiteral(" · ") +
                                        isoLocalTime(locale, state.activeAttempt->createdAt));
    }
    redrawAttempts(locale);
}

void OfferPanelView::redrawTexts(Locale locale) {
    const QString heading = text(locale, OfferText::saleOffer);
    setLabelText(m_heading, heading);
    setAccessibleName(heading);
    setButtonTitle(m_remove, text(locale, OfferText::removeOffer));
    setLabelText(m_codeLabel, text(locale, OfferText::code));
    m_code->setAccessibleName(text(locale, OfferText::code));
    setLabelText(m_busy, text(locale, OfferText::busy));
    setLabelText(m_catalogue, text(locale, OfferText::catalogItemsRequired));
    setLabelText(m_addPurchase, text(locale, OfferText::addPurchase));
    setButtonText(m_partial, text(locale, OfferText::partialPurchase));
}

void OfferPanelView::redrawEligibility(Locale locale) {
    const OfferPanelState& state = m_panel.state();
    m_catalogue->setVisible(m_panel.showsCatalogueRefusal());
    m_addPurchase->setVisible(m_panel.showsAddPurchase());
    const bool cashierChecks = m_panel.showsEligibility();
    m_eligibility->setVisible(cashierChecks);
    if (!cashierChecks)
        return;
    m_eligibility->setEnabled(m_panel.canEditEligibility());
    const std::string currency = m_panel.displayCurrency();
    m_partial->setChecked(state.partOnly);
    const QString eligibleLabel = currencyLabel(locale, OfferText::eligible, currency);
    setLabelText(m_eligibleLabel, eligibleLabel);
    m_eligible->setAccessibleName(eligibleLabel);
    m_eligibleLabel->setVisible(state.partOnly);
    m_eligible->setVisible(state.partOnly);
    syncFieldText(m_eligible, state.eligibleText);
    const bool bogo = state.details->terms.kind == "bogo";
    const QString freeLabel = currencyLabel(locale, OfferText::freeShort, currency);
    setLabelText(m_freeLabel, freeLabel);
    m_free->setAccessibleName(freeLabel);
    m_freeLabel->setVisible(bogo);
    m_free->setVisible(bogo);
    syncFieldText(m_free, state.freeItemText);
}

void OfferPanelView::redrawAttempts(Locale locale) {
    const std::vector<state::OfferAttempt> attempts = m_panel.resumableAttempts();
    m_recovery->setVisible(!attempts.empty());
    QString signature;
    for (const state::OfferAttempt& attempt : attempts)
        signature += QString::fromStdString(attempt.id) + u';';
    if (signature != m_attemptsShown) {
        m_attemptsShown = signature;
        m_resumes.clear();
        while (QLayoutItem* item = m_resumeButtons->takeAt(0)) {
            if (QWidget* widget = item->widget())
                widget->deleteLater();
            delete item;
        }
        setLabelText(m_recoverySummary, text(locale, OfferText::recovery) + QStringLiteral(" (") +
                                            QString::number(attempts.size()) + u')');
        for (const state::OfferAttempt& attempt : attempts) {
            auto* resume =
                look::button<WrappingButton>(m_recovery, "offerResume", "secondary-button");
            resume->setLabel(text(locale, OfferText::resume) + QStringLiteral(" · ") +
                             isoLocalTime(locale, attempt.createdAt));
            connect(resume, &QPushButton::clicked, this,
                    [this, attempt] { m_panel.confirmation().resume(attempt); });
            m_resumeButtons->addWidget(resume);
            m_resumes.push_back(resume);
        }
    }
    for (QPushButton* resume : m_resumes)
        resume->setEnabled(m_panel.canResume());
}

} // namespace revodivi::ui
