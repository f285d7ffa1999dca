#pragma once

#include "terminal/state/offer_attempt.h"
#include "terminal/ui/controller/offer_panel_state.h"
#include "terminal/ui/controller/register_state.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace revodivi::ui {

class OfferPanelRules;

/// The offer panel's confirmation: confirms the offer's use exactly once,
/// cancels or resumes a saved attempt, and checks again after a failure.
/// Every confirmation is saved as an attempt before it is sent; an attempt
/// whose answer was lost stays unresolved, keeps the register locked, and is
/// retried (asking the backend for the recorded result first) or cancelled,
/// never guessed.
class OfferConfirmation {
public:
    /// What the confirmation tells the panel that holds it.
    struct Panel {
        /// Starts again whatever the panel's fields feed (inspection, preview).
        std::function<void()> rerun;
        /// The panel's fields changed: its views redraw.
        std::function<void()> changed;
    };

    OfferConfirmation(const RegisterState& registerState, OfferPanelState& panelState,
                      const OfferPanelRules& rules, OfferPanelSeams seams,
                      const OfferPanelHooks& hooks, Panel panel);
    ~OfferConfirmation();

    OfferConfirmation(const OfferConfirmation&) = delete;
    OfferConfirmation& operator=(const OfferConfirmation&) = delete;

    /// Confirms the offer on the sale, or retries the open attempt; a second
    /// call while one runs does nothing.
    QCoro::Task<> confirm();
    /// Cancels the open attempt at the backend, then forgets it.
    QCoro::Task<> cancel();
    /// Opens a saved attempt of this register to be retried or cancelled.
    void resume(const state::OfferAttempt& attempt);
    /// Looks the code up and previews again after a failure.
    void tryAgain();

private:
    /// Ends a confirmation or cancel that leaves the panel open.
    void finish();

    const RegisterState& m_register;
    OfferPanelState& m_state;
    const OfferPanelRules& m_rules;
    OfferPanelSeams m_seams;
    const OfferPanelHooks& m_hooks;
    Panel m_panel;
    bool m_inFlight = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace revodivi::ui
