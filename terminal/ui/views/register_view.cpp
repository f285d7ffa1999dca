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
    m_pairingCard = card(this, look::kExpandedCard, m_pairing);
    m_stack->addWidget(m_pairingCard);

    connect(&controller, &RegisterController::changed, this, &RegisterView::redraw);
    redraw(RegisterFields(RegisterField::locale) | RegisterField::credentials |
           RegisterField::windowState | RegisterField::demoMode);
}

RegisterView::Pages& RegisterView::ensurePages() {
    if (m_pages)
        return *m_pages;
    Pages& pages = m_pages.emplace();
    pages.expanded = new ExpandedView(m_controller);
    pages.sale = new SaleViews(m_controller, *pages.expanded);
    pages.offer = new OfferViews(m_controller, *pages.expanded);
    pages.history = new HistoryViews(m_controller, *pages.expanded);
    pages.compact = new CompactBar(m_controller);
    pages.edgeTab = new EdgeTab(m_controller, this);
    pages.expandedCard = card(this, look::kExpandedCard, pages.expanded);
    pages.compactCard = card(this, look::kCompactCard, pages.compact);
    m_stack->addWidget(pages.expandedCard);
    m_stack->addWidget(pages.compactCard);
    m_stack->addWidget(pages.edgeTab);

    const Qt::LayoutDirection direction = ui::layoutDirection(m_controller.state().locale);
    pages.expandedCard->setLayoutDirection(direction);
    pages.compactCard->setLayoutDirection(direction);
    if (m_updates != nullptr) {
        pages.expanded->header()->setUpdateCheck(m_updateCheck);
        attachBanner(pages.expanded->places().banner);
    }
    // Built now, they draw the register as it is, not as it started.
    pages.expanded->redraw(kEveryRegisterField);
    pages.compact->redraw(kEveryRegisterField);
    pages.edgeTab->redraw(kEveryRegisterField);
    redrawUpdates();
    return pages;
}

void RegisterView::attachUpdates(updates::UpdateController& updates) {
    m_updates = &updates;
    m_updateCheck = [&updates] { core::launchDetached(updates.checkForUpdate(true)); };
    m_pairing->header()->setUpdateCheck(m_updateCheck);
    attachBanner(m_pairing->bannerPlace());
    if (m_pages) {
        m_pages->expanded->header()->setUpdateCheck(m_updateCheck);
        attachBanner(m_pages->expanded->places().banner);
    }
    connect(&updates, &updates::UpdateController::stateChanged, this, &RegisterView::redrawUpdates);
    redrawUpdates();
}

void RegisterView::attachBanner(QVBoxLayout* place) {
    updates::UpdateController& updates = *m_updates;
    auto* banner = new UpdateBanner();
    place->addWidget(banner);
    m_banners.push_back(banner);
    connect(banner, &UpdateBanner::retryRequested, this,
            [&updates] { core::launchDetached(updates.checkForUpdate(false)); });
    connect(banner, &UpdateBanner::installRequested, this,
            [&updates] { core::launchDetached(updates.installUpdate()); });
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
    if (m_pages) {
        const QString ready = readyText(update, state.locale).value_or(QString());
        m_pages->compact->setUpdateReady(ready);
        m_pages->edgeTab->setUpdateReady(ready);
    }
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
        m_pairingCard->setLayoutDirection(direction);
        if (m_pages) {
            m_pages->expandedCard->setLayoutDirection(direction);
            m_pages->compactCard->setLayoutDirection(direction);
        }
    }

    m_layout = chooseLayout(state);
    const bool pagesWereBuilt = m_pages.has_value();
    switch (m_layout) {
    case Layout::Restoring:
    case Layout::Pairing:
        m_stack->setCurrentWidget(m_pairingCard);
        break;
    case Layout::Expanded:
        m_stack->setCurrentWidget(ensurePages().expandedCard);
        break;
    case Layout::Compact:
        m_stack->setCurrentWidget(ensurePages().compactCard);
        break;
    case Layout::EdgeTab:
        m_stack->setCurrentWidget(ensurePages().edgeTab);
        break;
    }
    // Every layout keeps itself current, so switching back shows the state
    // as it is now; pages built just now drew everything already.
    m_pairing->redraw(fields);
    if (pagesWereBuilt) {
        m_pages->expanded->redraw(fields);
        m_pages->compact->redraw(fields);
        m_pages->edgeTab->redraw(fields);
    }
    // The banners follow the locale and the install gate, which reads many
    // fields; redrawing them is cheap.
    redrawUpdates();
}

} // namespace revodivi::ui
