#pragma once

#include "terminal/ui/controller/register_field.h"
#include "terminal/ui/controller/register_state.h"
#include "terminal/ui/controller/sale_figures.h"

#include <QString>

#include <span>

/// Every enable and visibility rule of the register, in one place: the views
/// ask the controller, the flows check the same rule before they act. Each
/// reads the register's fields only (the checkout's also what the sale adds
/// up to now).
namespace revodivi::ui::rules {

/// A sale is being built or an action is running: the terminal is not
/// restarted under it.
[[nodiscard]] bool saleOpen(const RegisterState& state);
/// Nothing open, unsent or loading that an update's restart would lose.
[[nodiscard]] bool canInstall(const RegisterState& state);
[[nodiscard]] bool canPair(const RegisterState& state);
/// The connection strip's action (unpairing) is offered.
[[nodiscard]] bool canUnpair(const RegisterState& state);
[[nodiscard]] bool canCheckout(const RegisterState& state, const SaleFigures& sale);
/// The manual form's add button.
[[nodiscard]] bool canAddManualItem(const RegisterState& state);
/// The manual form's amount field: a price needs the store currency.
[[nodiscard]] bool canEditManualAmount(const RegisterState& state);
/// The manual form's name field, and the sale's controls as a group.
[[nodiscard]] bool canEditSale(const RegisterState& state);
/// The look-up's find button.
[[nodiscard]] bool canFind(const RegisterState& state);
/// The candidate list's "load more": no look-up on its way.
[[nodiscard]] bool canLoadMoreCustomers(const RegisterState& state);
/// The points discount field takes typing: online, for a customer in the
/// store currency without a reserved reward, while it is not in use.
[[nodiscard]] bool canEditDiscount(const RegisterState& state);
/// The reserved-reward tick box can be changed: online, for a customer in the
/// store currency whose reserved reward is in that currency too.
[[nodiscard]] bool canUseReserved(const RegisterState& state);
[[nodiscard]] bool canRequestScanner(const RegisterState& state);
/// The offer button: paired, online, with the store currency, outside demo
/// mode and while no offer is open.
[[nodiscard]] bool canOpenOffer(const RegisterState& state);
/// The history button: the backend is reachable.
[[nodiscard]] bool canOpenHistory(const RegisterState& state);
/// The window may leave the expanded register: the offer panel pins it.
[[nodiscard]] bool canLeaveExpanded(const RegisterState& state);
/// The offer panel takes the customer card's and the totals' place, once a
/// currency is known.
[[nodiscard]] bool showsOfferPanel(const RegisterState& state);
[[nodiscard]] bool showsSaleSummary(const RegisterState& state);
/// The customer card shows the chosen customer (and its clear link).
[[nodiscard]] bool showsSelectedCustomer(const RegisterState& state);
/// The customer card shows the look-up: no customer is chosen yet.
[[nodiscard]] bool showsCustomerLookup(const RegisterState& state);
/// The chosen customer is one the backend knows (not noted by hand): its
/// verified badge and the points controls show.
[[nodiscard]] bool showsVerifiedCustomer(const RegisterState& state);
/// The history or recovery sheet is open.
[[nodiscard]] bool showsHistorySheet(const RegisterState& state);
/// The history sheet's spinner: a page of history is loading.
[[nodiscard]] bool showsHistorySpinner(const RegisterState& state);
/// The sheet's empty line: no sales to list, and none on their way.
[[nodiscard]] bool showsHistoryEmpty(const RegisterState& state);
/// The history sheet's "load more": the backend has another page.
[[nodiscard]] bool showsLoadMoreHistory(const RegisterState& state);
/// The reversal box: a recorded sale was chosen for reversal.
[[nodiscard]] bool showsReversal(const RegisterState& state);
/// The history sheet's close, a row's reverse button and the reason field.
[[nodiscard]] bool canUseHistorySheet(const RegisterState& state);
[[nodiscard]] bool canLoadMoreHistory(const RegisterState& state);
/// A saved sale's retry and cancel.
[[nodiscard]] bool canActOnSavedSale(const RegisterState& state);
/// The reversal box's confirm: a reason of at least three characters.
[[nodiscard]] bool canSubmitReversal(const RegisterState& state);
[[nodiscard]] QString trimmedReversalReason(const RegisterState& state);

/// A rule that reads the register's fields only, with the fields it reads.
struct StateRule {
    const char* name;
    RegisterFields reads;
    bool (*holds)(const RegisterState&);
};

/// Every rule above but the checkout's (which also reads the clock); a view
/// that redraws on some fields asks such a rule again when one it reads
/// changed.
[[nodiscard]] std::span<const StateRule> stateRules();

/// The fields `rule` reads, as stateRules() lists them.
[[nodiscard]] RegisterFields readsOf(bool (*rule)(const RegisterState&));

} // namespace revodivi::ui::rules
