#include "terminal/ui/views/expanded_view.h"

#include "terminal/domain/offer_text.h"
#include "terminal/ui/controller/register_controller.h"
#include "terminal/ui/look/plain_text.h"
#include "terminal/ui/look/scroll_region.h"
#include "terminal/ui/look/style_sheet.h"
#include "terminal/ui/text/composed_texts.h"
#include "terminal/ui/views/connection_strip.h"
#include "terminal/ui/views/header_bar.h"
#include "terminal/ui/views/message_line.h"
#include "terminal/ui/views/view_support.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace revodivi::ui {

namespace {

/// A widget holding an empty column that another part fills.
QWidget* place(QWidget* parent, const char* objectName, QVBoxLayout*& column) {
    auto* holder = new QWidget(parent);
    holder->setObjectName(QString::fromLatin1(objectName));
    column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return holder;
}

} // namespace

ExpandedView::ExpandedView(RegisterController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    setObjectName(QStringLiteral("expandedRegister"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // 1-4. Header, banner, connection strip, scanner strip.
    m_header = new HeaderBar(controller, HeaderBar::Buttons::ExpandedSet, this);
    layout->addWidget(m_header);
    layout->addWidget(place(this, "bannerPlace", m_places.banner));
    m_places.banner->setContentsMargins(12, 8, 12, 0);
    m_strip = new ConnectionStrip(controller, this);
    auto* stripRow = new QVBoxLayout();
    stripRow->setContentsMargins(12, 8, 12, 0);
    stripRow->addWidget(m_strip);
    layout->addLayout(stripRow);
    layout->addWidget(place(this, "scannerPlace", m_places.scanner));

    // The scrolling region: the sale group, then the offer panel.
    m_scroll = new look::ScrollRegion(this);
    m_scroll->setObjectName(QStringLiteral("scrollRegion"));
    auto* content = new QWidget(m_scroll);
    content->setObjectName(QStringLiteral("scrollContent"));
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(12, 10, 12, 10);
    contentLayout->setSpacing(10);

    m_saleGroup = new QWidget(content);
    m_saleGroup->setObjectName(QStringLiteral("saleGroup"));
    auto* sale = new QVBoxLayout(m_saleGroup);
    sale->setContentsMargins(0, 0, 0, 0);
    sale->setSpacing(10);
    sale->addWidget(buildActions());
    m_paused = new QFrame(m_saleGroup);
    m_paused->setObjectName(QStringLiteral("merchantPaused"));
    look::setStyleClass(m_paused, "notice");
    auto* pausedLayout = new QHBoxLayout(m_paused);
    pausedLayout->setContentsMargins(10, 8, 10, 8);
    m_pausedText = look::plainLabel(m_paused, nullptr, nullptr, look::Wrap::Words);
    pausedLayout->addWidget(m_pausedText);
    m_paused->hide();
    sale->addWidget(m_paused);
    QWidget* basketPlace = place(m_saleGroup, "basketPlace", m_places.basket);
    sale->addWidget(basketPlace);
    m_customerPlace = place(m_saleGroup, "customerPlace", m_places.customer);
    sale->addWidget(m_customerPlace);
    contentLayout->addWidget(m_saleGroup);
    m_offerPlace = place(content, "offerPanelPlace", m_places.offerPanel);
    contentLayout->addWidget(m_offerPlace);
    contentLayout->addStretch(1);
    m_scroll->setWidget(content);
    layout->addWidget(m_scroll, 1);
    // A scanned line makes the column that holds the basket taller. None
    // of these paints anything that depends on its height, so growing they
    // repaint the strip they gain, not the lines already there.
    for (QWidget* growing : {content, m_saleGroup, basketPlace})
        growing->setAttribute(Qt::WA_StaticContents);

    // The footer: the offer panel's host, the message line, the totals.
    auto* footer = new QFrame(this);
    footer->setObjectName(QStringLiteral("footer"));
    look::setStyleClass(footer, "footer");
    auto* footerLayout = new QVBoxLayout(footer);
    footerLayout->setContentsMargins(12, 8, 12, 10);
    footerLayout->setSpacing(8);
    footerLayout->addWidget(place(footer, "footerHost", m_places.footerHost));
    m_message = new MessageLine(controller, footer);
    footerLayout->addWidget(m_message);
    m_summaryPlace = place(footer, "summaryPlace", m_places.summary);
    footerLayout->addWidget(m_summaryPlace);
    layout->addWidget(footer);

    // The alert line under the footer.
    m_alertPlace = place(this, "alertPlace", m_places.alert);
    layout->addWidget(m_alertPlace);

    redraw(RegisterFields(RegisterField::locale) | RegisterField::offerCode |
           RegisterField::credentials | RegisterField::online | RegisterField::catalogue |
           RegisterField::demoMode | RegisterField::savedSales | RegisterField::merchantActive |
           RegisterField::actionLock);
}

QWidget* ExpandedView::buildActions() {
    auto* actions = new QWidget(m_saleGroup);
    actions->setObjectName(QStringLiteral("actionsRow"));
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const auto button = [actions, row](const char* name) {
        auto* created = new QPushButton(actions);
        created->setObjectName(QString::fromLatin1(name));
        look::setStyleClass(created, "secondary-button action-button");
        created->setCursor(Qt::PointingHandCursor);
        // The row's width is shared out by balanceActions(), not by the
        // buttons' own wishes, so a long text never pushes the row wider.
        created->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        row->addWidget(created, 1);
        return created;
    };
    m_offer = button("offerButton");
    m_history = button("historyButton");
    m_recovery = button("recoveryButton");
    m_actionsRow = row;
    connect(m_offer, &QPushButton::clicked, this, [this] { m_controller.openOfferPanel(); });
    connect(m_history, &QPushButton::clicked, this, [this] {
        if (m_openHistory)
            m_openHistory();
    });
    connect(m_recovery, &QPushButton::clicked, this, [this] {
        if (m_openRecovery)
            m_openRecovery();
    });
    return actions;
}

void ExpandedView::showEvent(QShowEvent* event) {
    // The style sheet's font reaches the buttons when they are first
    // polished, which is just before they are shown.
    balanceActions();
    QWidget::showEvent(event);
}

void ExpandedView::balanceActions() {
    // Shares in proportion to the texts' widths: equal thirds would cut the
    // longest text at a narrow window while the shortest had room to spare.
    const std::array buttons{m_offer, m_history, m_recovery};
    for (int index = 0; index < static_cast<int>(buttons.size()); ++index)
        m_actionsRow->setStretch(index, std::max(1, buttons[index]->sizeHint().width()));
}

void ExpandedView::setSheetOpeners(std::function<void()> history, std::function<void()> recovery) {
    m_openHistory = std::move(history);
    m_openRecovery = std::move(recovery);
}

void ExpandedView::redraw(RegisterFields fields) {
    m_header->redraw(fields);
    m_strip->redraw(fields);
    m_message->redraw(fields);

    const RegisterState& state = m_controller.state();
    const Locale locale = state.locale;

    if (fields & RegisterField::locale) {
        setButtonText(m_offer, text(locale, domain::OfferText::title));
        setButtonText(m_history, text(locale, TextKey::history));
        setLabelText(m_pausedText, text(locale, TextKey::merchantPaused));
    }
    if (fields & (RegisterFields(RegisterField::locale) | RegisterField::savedSales)) {
        setButtonText(m_recovery, recoveryButtonText(locale, state.queueCount));
        balanceActions();
    }
    m_offer->setEnabled(m_controller.canOpenOffer());
    m_history->setEnabled(m_controller.canOpenHistory());
    if (fields & RegisterField::merchantActive) {
        const bool wasHidden = m_paused->isHidden();
        m_paused->setVisible(!state.merchantActive);
        if (wasHidden && !state.merchantActive)
            announce(m_pausedText, /*alert=*/true);
    }
    if (fields & rules::readsOf(&rules::canEditSale))
        m_saleGroup->setEnabled(m_controller.canEditSale());
    // The offer panel replaces the customer card and the footer's totals.
    const bool summary = m_controller.showsSaleSummary();
    m_customerPlace->setVisible(summary);
    m_summaryPlace->setVisible(summary);
    m_alertPlace->setVisible(summary);
    m_offerPlace->setVisible(m_controller.showsOfferPanel());
}

} // namespace revodivi::ui
