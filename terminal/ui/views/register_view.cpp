#include "terminal/ui/views/register_view.h"

#include "core/detached_task.h"
#include "terminal/ui/controller/register_controller.h"
#include "terminal/ui/look/application_look.h"
#include "terminal/ui/look/card.h"
#include "terminal/ui/look/fonts.h"
#include "terminal/ui/text/update_texts.h"
#include "terminal/ui/views/compact_bar.h"
#include "terminal/ui/views/edge_tab.h"
#include "terminal/ui/views/expanded_view.h"
#include "terminal/ui/views/header_bar.h"
#include "terminal/ui/views/history_views.h"
#include "terminal/ui/views/offer_views.h"
#include "terminal/ui/views/pairing_view.h"
#include "terminal/ui/views/sale_views.h"
#include "terminal/ui/views/update_banner.h"
#include "terminal/updates/update_controller.h"

#include <QGuiApplication>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace revodivi::ui {

namespace {

look::CardFrame* card(QWidget* parent, look::CardStyle style, QWidget* content) {
    auto* frame = new look::CardFrame(parent, style);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(frame->contentsMargins());
    frame->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    content->setParent(frame);
    layout->addWidget(content);
    return frame;
}

} // namespace

RegisterView::RegisterView(RegisterController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    setObjectName(QStringLiteral("register"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    m_pairing = new PairingView(controller);
    m_expanded = new ExpandedView(controller);
    m_sale = new SaleViews(controller, *m_expanded);
    m_offer = new OfferViews(controller, *m_expanded);
    m_history = new HistoryViews(controller, *m_expanded);
    m_compact = new CompactBar(controller);
    m_edgeTab = new EdgeTab(controller, this);
    m_pairingCard = card(this, look::kExpandedCard, m_pairing);
    m_expandedCard = card(this, look::kExpandedCard, m_expanded);
    m_compactCard = card(this, look::kCompactCard, m_compact);
    m_stack->addWidget(m_pairingCard);
    m_stack->addWidget(m_expandedCard);
    m_stack->addWidget(m_compactCard);
    m_stack->addWidget(m_edgeTab);

    connect(&controller, &RegisterController::changed, this, &RegisterView::redraw);
    redraw(RegisterFields(RegisterField::locale) | RegisterField::credentials |
           RegisterField::windowState | RegisterField::demoMode);
}

void RegisterView::attachUpdates(updates::UpdateController& updates) {
    m_updates = &updates;
    const auto check = [&updates] { core::launchDetached(updates.checkForUpdate(true)); };
    m_pairing->header()->setUpdateCheck(check);
    m_expanded->header()->setUpdateCheck(check);
    for (QVBoxLayout* place : {m_pairing->bannerPlace(), m_expanded->places().banner}) {
        auto* banner = new UpdateBanner();
        place->addWidget(banner);
        m_banners.push_back(banner);
        connect(banner, &UpdateBanner::retryRequested, this,
                [&updates] { core::launchDetached(updates.checkForUpdate(false)); });
        connect(banner, &UpdateBanner::installRequested, this,
                [&updates] { core::launchDetached(updates.installUpdate()); });
    }
    connect(&updates, &updates::UpdateController::stateChanged, this, &RegisterView::redrawUpdates);
    redrawUpdates();
}

void RegisterView::redrawUpdates() {
    if (m_updates == nullptr)
        return;
    const RegisterState& state = m_controller.state();
    const updates::UpdateState& update = m_updates->state();
    for (UpdateBanner* banner : m_banners) {
        banner->setLocale(state.locale);
        banner->setCanInstall(m_controller.canInstall());
        banner->setUpdateState(update);
    }
    m_compact->setUpdateReady(readyText(update, state.locale).value_or(QString()));
    m_edgeTab->setUpdateReady(readyText(update, state.locale).value_or(QString()));
}

void RegisterView::redraw(RegisterFields fields) {
    const RegisterState& state = m_controller.state();
    if (fields & RegisterField::locale) {
        // The direction itself is the application's (set with the locale);
        // fonts and the pairing, expanded and compact layouts follow here.
        const auto script = state.locale == Locale::Ar ? look::Script::Arabic : look::Script::Latin;
        look::applyApplicationFont(script);
        const Qt::LayoutDirection direction = ui::layoutDirection(state.locale);
        QGuiApplication::setLayoutDirection(direction);
        for (QWidget* page :
             {static_cast<QWidget*>(m_pairingCard), static_cast<QWidget*>(m_expandedCard),
              static_cast<QWidget*>(m_compactCard)})
            page->setLayoutDirection(direction);
    }

    m_layout = chooseLayout(state);
    switch (m_layout) {
    case Layout::Restoring:
    case Layout::Pairing:
        m_stack->setCurrentWidget(m_pairingCard);
        break;
    case Layout::Expanded:
        m_stack->setCurrentWidget(m_expandedCard);
        break;
    case Layout::Compact:
        m_stack->setCurrentWidget(m_compactCard);
        break;
    case Layout::EdgeTab:
        m_stack->setCurrentWidget(m_edgeTab);
        break;
    }
    // Every layout keeps itself current, so switching back shows the state
    // as it is now.
    m_pairing->redraw(fields);
    m_expanded->redraw(fields);
    m_compact->redraw(fields);
    m_edgeTab->redraw(fields);
    // The banners follow the locale and the install gate, which reads many
    // fields; redrawing them is cheap.
    redrawUpdates();
}

} // namespace revodivi::ui
