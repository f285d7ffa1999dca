#include "terminal/ui/views/offer_footer_view.h"

#include "core/detached_task.h"
#include "terminal/ui/controller/offer_checkout_panel.h"
#include "terminal/ui/look/button_shadow.h"
#include "terminal/ui/look/controls.h"
#include "terminal/ui/look/plain_text.h"
#include "terminal/ui/look/spinner.h"
#include "terminal/ui/look/style_sheet.h"
#include "terminal/ui/text/composed_texts.h"
#include "terminal/ui/text/locale_format.h"
#include "terminal/ui/views/offer_view_support.h"
#include "terminal/ui/views/sale_view_support.h"
#include "terminal/ui/views/view_support.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace revodivi::ui {

namespace {

using domain::OfferText;

const QString kDash = QStringLiteral("—");

QFrame* notice(QWidget* parent, const char* objectName, const char* styleClass, QLabel*& text) {
    auto* frame = look::styled<QFrame>(parent, objectName, styleClass);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(10, 7, 8, 7);
    row->setSpacing(8);
    text = look::plainLabel(frame, nullptr, nullptr, look::Wrap::Words);
    row->addWidget(text, 1);
    return frame;
}

/// A figure of the display currency; "—" when it cannot be written.
QString money(Locale locale, domain::JsonNumber amount, const std::string& currency) {
    const std::optional<std::string_view> known =
        currency.empty() ? std::nullopt : std::optional<std::string_view>(currency);
    return formatMoneyOrDash(locale, amount, known);
}

} // namespace

OfferFooterView::OfferFooterView(OfferCheckoutPanel& panel, QWidget* parent)
    : QWidget(parent)
    , m_panel(panel) {
    setObjectName(QStringLiteral("offerFooter"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 3); // room for the button's shadow
    column->setSpacing(6);

    m_error = notice(this, "offerError", "message-error notice--error", m_errorText);
    m_errorText->setObjectName(QStringLiteral("offerErrorText"));
    m_checkAgain = look::button(m_error, "offerCheckAgain", "secondary-button");
    static_cast<QHBoxLayout*>(m_error->layout())->addWidget(m_checkAgain, 0, Qt::AlignVCenter);
    column->addWidget(m_error);
    m_offline = notice(this, "offerOffline", "notice", m_offlineText);
    column->addWidget(m_offline);

    const auto figureRow = [this, column](QLabel* name, QLabel* value) {
        auto* row = new QHBoxLayout();
        row->setSpacing(6);
        row->addWidget(name, 1, Qt::AlignVCenter);
        row->addWidget(value, 0, Qt::AlignVCenter);
        column->addLayout(row);
        return row;
    };
    m_totalLabel = look::plainLabel(this, "offerTotalLabel", "total-label offer-total-line");
    m_total = look::plainLabel(this, "offerTotal", "value offer-total-line");
    figureRow(m_totalLabel, m_total);
    m_savingLabel =
        look::plainLabel(this, "offerSavingLabel", "total-label offer-total-line offer-saving");
    m_savingSpinner = new look::Spinner(this, 14);
    m_savingSpinner->setObjectName(QStringLiteral("offerSavingSpinner"));
    m_saving = look::plainLabel(this, "offerSaving", "deduction offer-saving");
    QHBoxLayout* savingRow = figureRow(m_savingLabel, m_saving);
    savingRow->insertWidget(1, m_savingSpinner, 0, Qt::AlignVCenter);
    m_netLabel = look::plainLabel(this, "offerNetLabel", "total-label");
    m_net = look::plainLabel(this, "offerNet", "total-value");
    figureRow(m_netLabel, m_net);

    m_help = look::plainLabel(this, "offerConfirmHelp", "muted small offer-confirm-help",
                              look::Wrap::Words);
    column->addWidget(m_help);

    m_confirm = look::button(this, "offerConfirm", "primary-button");
    m_confirmSpinner = look::buttonSpinner(m_confirm);
    look::addPrimaryButtonShadow(m_confirm);
    column->addWidget(m_confirm);
    m_cancel = look::button(this, "offerCancel", "secondary-button offer-cancel");
    column->addWidget(m_cancel);

    connect(m_checkAgain, &QPushButton::clicked, this,
            [this] { m_panel.confirmation().tryAgain(); });
    connect(m_confirm, &QPushButton::clicked, this,
            [this] { core::launchDetached(m_panel.confirmation().confirm()); });
    connect(m_cancel, &QPushButton::clicked, this,
            [this] { core::launchDetached(m_panel.confirmation().cancel()); });
}

void OfferFooterView::redraw(Locale locale, bool online) {
    redrawNotices(locale, online);
    redrawFigures(locale);
    redrawButtons(locale);
    m_checkAgain->setEnabled(m_panel.canCheckAgain());
}

void OfferFooterView::redrawNotices(Locale locale, bool online) {
    const std::optional<QString> problem = m_panel.problem();
    const bool wasHidden = m_error->isHidden();
    const QString before = m_errorText->text();
    m_error->setVisible(problem.has_value());
    if (problem) {
        setLabelText(m_errorText, *problem);
        m_error->setAccessibleName(*problem);
        if (wasHidden || before != *problem)
            announce(m_error, /*alert=*/true);
    }
    m_checkAgain->setVisible(m_panel.showsCheckAgain());
    setButtonText(m_checkAgain, text(locale, OfferText::checkAgain));

    const bool offlineWasHidden = m_offline->isHidden();
    m_offline->setVisible(!online);
    setLabelText(m_offlineText, text(locale, OfferText::offline));
    m_offline->setAccessibleName(m_offlineText->text());
    if (!online && offlineWasHidden)
        announce(m_offline, /*alert=*/true);
}

void OfferFooterView::redrawFigures(Locale locale) {
    const OfferPanelState& state = m_panel.state();
    const std::string currency = m_panel.displayCurrency();
    setLabelTextIfChanged(m_totalLabel, text(locale, OfferText::total));
    setLabelTextIfChanged(m_total, money(locale, m_panel.displayTotal(), currency));

    const OfferPreview* preview = m_panel.currentPreview();
    setLabelTextIfChanged(m_savingLabel, text(locale, OfferText::discount));
    m_savingSpinner->setAccessibleName(text(locale, OfferText::busy));
    m_savingSpinner->setVisible(state.previewing);
    m_saving->setVisible(!state.previewing);
    QString saving = kDash;
    if (preview != nullptr) {
        const QString amount = money(locale, preview->discount_minor, currency);
        saving = offerSaving(locale, amount);
    }
    setLabelTextIfChanged(m_saving, saving);
    // A dash is no saving: it is not drawn in the saving's green.
    look::setStyleProperty(m_saving, "absent",
                           saving == kDash ? QStringLiteral("true") : QStringLiteral("false"));
    const QString spoken = state.previewing ? text(locale, OfferText::busy) : saving;
    if (spoken != m_savingShown) {
        m_savingShown = spoken;
        m_saving->setAccessibleName(text(locale, OfferText::discount) + u' ' + spoken);
        announce(m_saving, /*alert=*/false);
    }

    setLabelTextIfChanged(m_netLabel, text(locale, OfferText::net));
    setLabelTextIfChanged(m_net,
                          preview != nullptr ? money(locale, preview->net_minor, currency) : kDash);
    setLabelTextIfChanged(m_help, text(locale, OfferText::confirmHelp));
}

void OfferFooterView::redrawButtons(Locale locale) {
    const OfferPanelState& state = m_panel.state();
    const OfferText label = state.saving          ? OfferText::saving
                            : state.activeAttempt ? OfferText::retry
                                                  : OfferText::paidConfirm;
    setButtonText(m_confirm, text(locale, label));
    m_confirmSpinner->setAccessibleName(text(locale, OfferText::saving));
    m_confirmSpinner->setVisible(state.saving);
    m_confirm->setEnabled(m_panel.canConfirm());
    m_cancel->setVisible(state.activeAttempt.has_value());
    setButtonText(m_cancel, text(locale, OfferText::cancel));
    m_cancel->setEnabled(m_panel.canCancel());
}

} // namespace revodivi::ui
