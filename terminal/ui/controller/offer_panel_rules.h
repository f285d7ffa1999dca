#pragma once

#include "terminal/domain/backend_error.h"
#include "terminal/domain/json_number.h"
#include "terminal/domain/offer_details.h"
#include "terminal/domain/offer_request.h"
#include "terminal/state/offer_attempt.h"
#include "terminal/ui/controller/offer_panel_state.h"
#include "terminal/ui/controller/register_state.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace revodivi::ui {

/// What the offer panel derives from the register's fields and its own: the
/// request it would send, the figures it shows, and every enable and
/// visibility rule of the offer views. Reads only; the panel and its
/// confirmation ask it before they act.
class OfferPanelRules {
public:
    OfferPanelRules(const RegisterState& registerState, const OfferPanelState& panel);

    OfferPanelRules(const OfferPanelRules&) = delete;
    OfferPanelRules& operator=(const OfferPanelRules&) = delete;

    [[nodiscard]] const backend::DeviceCredentials* credentials() const;
    /// The register's language as the backend's texts name it.
    [[nodiscard]] std::string localeWord() const;
    [[nodiscard]] std::optional<std::string> selectedCustomerId() const;
    /// A backend failure as the cashier reads it, in the register's language.
    [[nodiscard]] QString failureText(const domain::BackendError& failure) const;

    [[nodiscard]] std::optional<domain::OfferRequest> request() const;
    [[nodiscard]] std::optional<domain::OfferRequest>
    requestWith(const std::optional<domain::OfferDetails>& details) const;
    [[nodiscard]] QString fingerprint() const;
    [[nodiscard]] QString fingerprintWith(const std::optional<domain::OfferDetails>& details) const;
    /// The saved attempt was made for the sale on screen: same offer code,
    /// total and catalogue lines.
    [[nodiscard]] bool isSaleOnScreen(const state::OfferAttempt& attempt) const;
    /// The preview when it was made for exactly the current inputs.
    [[nodiscard]] const OfferPreview* currentPreview() const;
    [[nodiscard]] bool customerMatches() const;
    [[nodiscard]] bool catalogueRefusal() const;
    [[nodiscard]] std::vector<state::OfferAttempt> thisRegistersAttempts() const;
    [[nodiscard]] bool anotherAttemptWaiting() const;
    [[nodiscard]] std::string displayCurrency() const;
    [[nodiscard]] domain::JsonNumber displayTotal() const;
    [[nodiscard]] bool confirmable() const;

    /// The primary button is enabled.
    [[nodiscard]] bool canConfirm() const;
    [[nodiscard]] bool canCancel() const;
    [[nodiscard]] bool canResume() const;
    /// "Check again" after a failed inspection or preview.
    [[nodiscard]] bool canCheckAgain() const;
    /// The panel can be closed: nothing is being saved or waits unresolved.
    [[nodiscard]] bool canRemove() const;
    /// The offer is weighed against the sale on screen: its details are in,
    /// for this customer, and no saved confirmation is open.
    [[nodiscard]] bool considersSale() const;
    /// Refused for want of catalogue items in the basket.
    [[nodiscard]] bool showsCatalogueRefusal() const;
    /// Nothing to buy yet: a purchase must be added first.
    [[nodiscard]] bool showsAddPurchase() const;
    /// The cashier checks the eligible amount (and a free item) by hand.
    [[nodiscard]] bool showsEligibility() const;
    [[nodiscard]] bool canEditEligibility() const;
    /// The notice under the panel: a storage failure before any other.
    [[nodiscard]] std::optional<QString> problem() const;
    /// "Check again" shows: something failed and no saved attempt is open.
    [[nodiscard]] bool showsCheckAgain() const;
    /// The code is being looked up.
    [[nodiscard]] bool showsInspecting() const;
    /// The code field: no offer found yet, none being looked up, and no saved
    /// attempt open.
    [[nodiscard]] bool showsCodeField() const;
    /// The saved attempts offered to resume: none while one is open.
    [[nodiscard]] std::vector<state::OfferAttempt> resumableAttempts() const;

private:
    const RegisterState& m_register;
    const OfferPanelState& m_panel;
};

} // namespace revodivi::ui
