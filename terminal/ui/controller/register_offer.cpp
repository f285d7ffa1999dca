// Hosting the offer panel: it opens with an offer code, and its close and
// completion end it and say what happened.

#include "terminal/domain/json_fields.h"
#include "terminal/domain/offer_text.h"
#include "terminal/ui/controller/offer_checkout_panel.h"
#include "terminal/ui/controller/register_batch.h"
#include "terminal/ui/controller/register_controller.h"
#include "terminal/ui/text/register_texts.h"

namespace revodivi::ui {

void RegisterController::syncOfferPanel() {
    const bool shown = m_state.offerCode.has_value() &&
                       presentCredentials(m_state.credentials) != nullptr &&
                       m_state.currency.has_value();
    if (shown && !m_offerPanel) {
        m_offerPanel = new OfferCheckoutPanel(
            m_state,
            OfferCheckoutPanel::Seams{.backend = m_services.offers,
                                      .attempts = m_services.attempts,
                                      .scheduler = m_services.scheduler,
                                      .uuids = m_services.uuids},
            OfferCheckoutPanel::Hooks{
                .beginConfirm = [this] { return tryBeginOfferConfirm(); },
                .setLock = [this](bool held) { setActionLock(held); },
                .close = [this] { closeOfferPanel(); },
                .completed = [this](const state::OfferResult& result,
                                    bool saleOnScreen) { completeOffer(result, saleOnScreen); }},
            this);
        connect(m_offerPanel, &OfferCheckoutPanel::changed, this,
                &RegisterController::offerPanelChanged);
        m_offerPanel->open();
        emit offerPanelChanged();
    } else if (!m_state.offerCode && m_offerPanel) {
        // Its flow may still be on the stack: it goes once that returns.
        m_offerPanel->deleteLater();
        m_offerPanel = nullptr;
        emit offerPanelChanged();
    }
}

void RegisterController::closeOfferPanel() {
    Batch batch(*this);
    m_state.offerCode.reset();
    m_state.lookup.clear();
    m_state.actionLock = false;
    mark(RegisterFields(RegisterField::offerCode) | RegisterField::lookup |
         RegisterField::actionLock);
}

void RegisterController::completeOffer(const state::OfferResult& result, bool saleOnScreen) {
    Batch batch(*this);
    if (saleOnScreen)
        endSaleOnScreen();
    closeOfferPanel();
    const bool reversed = domain::readText(result.json, "status") == "reversed";
    setMessageText(
        text(m_state.locale, reversed ? domain::OfferText::reversed : domain::OfferText::success));
}

} // namespace revodivi::ui
