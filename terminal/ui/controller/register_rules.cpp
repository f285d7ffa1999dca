#include "terminal/ui/controller/register_rules.h"

#include "terminal/domain/basket.h"
#include "terminal/ui/controller/connection_status.h"

#include <algorithm>
#include <array>

namespace revodivi::ui::rules {

namespace {

constexpr qsizetype kPairCodeCharacters = 12;
constexpr qsizetype kMinReasonLength = 3;

using F = RegisterField;

bool customerInStoreCurrency(const RegisterState& state) {
    return state.customer && state.currency && state.customer->currency == *state.currency;
}

} // namespace

bool saleOpen(const RegisterState& state) {
    return state.offerCode.has_value() || !state.basket.empty() || state.lookupBusy() ||
           state.actionLock || !state.manualName.empty() || !state.manualPrice.empty();
}

bool canInstall(const RegisterState& state) {
    return !saleOpen(state) && !state.pairingBusy && !state.storageLocked && state.restored &&
           !credentialsLoading(state.credentials) && state.queueCount == 0 && !state.historyOpen &&
           !state.recoveryOpen && !state.historyLoading && !state.reversalTarget.has_value();
}

bool canPair(const RegisterState& state) {
    if (credentialsLoading(state.credentials) || state.pairingBusy)
        return false;
    QString characters = state.pairCode;
    characters.remove(u'-');
    return characters.size() == kPairCodeCharacters;
}

bool canUnpair(const RegisterState& state) {
    return !state.offerCode.has_value() && !state.actionLock;
}

bool canCheckout(const RegisterState& state, const SaleFigures& sale) {
    const bool connectionUnverified =
        !state.demoMode && state.online && connectionStatus(state) != ConnectionStatus::Connected;
    return !state.actionLock && !state.lookupBusy() && !state.storageLocked &&
           (state.demoMode || state.merchantActive) && !sale.discountBlocked &&
           !sale.currencyMismatch && state.customer.has_value() && !state.basket.empty() &&
           sale.totalValid() && !connectionUnverified;
}

bool canAddManualItem(const RegisterState& state) {
    return state.currency.has_value() && !state.actionLock &&
           state.basket.size() < domain::kMaxBasketLines;
}

bool canEditManualAmount(const RegisterState& state) {
    return state.currency.has_value() && !state.actionLock;
}

bool canEditSale(const RegisterState& state) {
    return !state.actionLock;
}

bool canFind(const RegisterState& state) {
    return !state.lookupBusy() && QString::fromStdString(state.lookup).trimmed().size() >= 3;
}

bool canLoadMoreCustomers(const RegisterState& state) {
    return !state.lookupBusy();
}

bool canEditDiscount(const RegisterState& state) {
    return state.online && customerInStoreCurrency(state) && !state.useReserved &&
           !state.customer->pendingRedemption;
}

bool canUseReserved(const RegisterState& state) {
    return state.online && customerInStoreCurrency(state) && state.customer->pendingRedemption &&
           state.customer->pendingRedemption->currency == *state.currency;
}

bool canRequestScanner(const RegisterState& state) {
    if (state.scannerRequestBusy)
        return false;
    return state.scannerStatus != ScannerStatus::RestartRequired || !saleOpen(state);
}

bool canOpenOffer(const RegisterState& state) {
    return !state.offerCode.has_value() && presentCredentials(state.credentials) != nullptr &&
           state.online && state.currency.has_value() && !state.demoMode;
}

bool canOpenHistory(const RegisterState& state) {
    return presentCredentials(state.credentials) != nullptr && state.online;
}

bool canLeaveExpanded(const RegisterState& state) {
    return !state.offerCode.has_value();
}

bool showsOfferPanel(const RegisterState& state) {
    return state.offerCode.has_value() && presentCredentials(state.credentials) != nullptr &&
           state.currency.has_value();
}

bool showsSaleSummary(const RegisterState& state) {
    return !state.offerCode.has_value();
}

bool showsSelectedCustomer(const RegisterState& state) {
    return state.customer.has_value();
}

bool showsCustomerLookup(const RegisterState& state) {
    return !state.customer.has_value();
}

bool showsVerifiedCustomer(const RegisterState& state) {
    return state.customer && !state.customer->id.empty();
}

bool showsHistorySheet(const RegisterState& state) {
    return state.historyOpen || state.recoveryOpen;
}

bool showsHistorySpinner(const RegisterState& state) {
    return state.historyOpen && state.historyLoading;
}

bool showsHistoryEmpty(const RegisterState& state) {
    if (state.historyOpen)
        return state.historySales.empty() && !state.historyLoading;
    return state.recoveryOpen && state.savedSales.empty();
}

bool showsLoadMoreHistory(const RegisterState& state) {
    return state.historyOpen && state.historyHasMore;
}

bool showsReversal(const RegisterState& state) {
    return state.historyOpen && state.reversalTarget.has_value();
}

bool canUseHistorySheet(const RegisterState& state) {
    return !state.actionLock;
}

bool canLoadMoreHistory(const RegisterState& state) {
    return !state.historyLoading;
}

bool canActOnSavedSale(const RegisterState& state) {
    return state.online && !state.actionLock;
}

bool canSubmitReversal(const RegisterState& state) {
    return state.reversalTarget && !state.actionLock &&
           trimmedReversalReason(state).size() >= kMinReasonLength;
}

QString trimmedReversalReason(const RegisterState& state) {
    return QString::fromStdString(state.reversalReason).trimmed();
}

std::span<const StateRule> stateRules() {
    static constexpr RegisterFields kSale =
        RegisterFields(F::offerCode) | F::basket | F::lookupBusy | F::actionLock | F::manualItem;
    static constexpr RegisterFields kDiscount =
        RegisterFields(F::online) | F::customer | F::catalogue | F::useReserved;
    static const std::array kRules{
        StateRule{"saleOpen", kSale, &saleOpen},
        StateRule{"canInstall",
                  kSale | F::pairingBusy | F::storageLocked | F::restored | F::credentials |
                      F::savedSales | F::history,
                  &canInstall},
        StateRule{"canPair", RegisterFields(F::credentials) | F::pairingBusy | F::pairCode,
                  &canPair},
        StateRule{"canUnpair", RegisterFields(F::offerCode) | F::actionLock, &canUnpair},
        StateRule{"canAddManualItem", RegisterFields(F::catalogue) | F::actionLock | F::basket,
                  &canAddManualItem},
        StateRule{"canEditManualAmount", RegisterFields(F::catalogue) | F::actionLock,
                  &canEditManualAmount},
        StateRule{"canEditSale", RegisterFields(F::actionLock), &canEditSale},
        StateRule{"canFind", RegisterFields(F::lookupBusy) | F::lookup, &canFind},
        StateRule{"canLoadMoreCustomers", RegisterFields(F::lookupBusy), &canLoadMoreCustomers},
        StateRule{"canEditDiscount", kDiscount, &canEditDiscount},
        StateRule{"canUseReserved", kDiscount, &canUseReserved},
        StateRule{"canRequestScanner", kSale | F::scannerStatus, &canRequestScanner},
        StateRule{"canOpenOffer",
                  RegisterFields(F::offerCode) | F::credentials | F::online | F::catalogue |
                      F::demoMode,
                  &canOpenOffer},
        StateRule{"canOpenHistory", RegisterFields(F::credentials) | F::online, &canOpenHistory},
        StateRule{"canLeaveExpanded", RegisterFields(F::offerCode), &canLeaveExpanded},
        StateRule{"showsOfferPanel", RegisterFields(F::offerCode) | F::credentials | F::catalogue,
                  &showsOfferPanel},
        StateRule{"showsSaleSummary", RegisterFields(F::offerCode), &showsSaleSummary},
        StateRule{"showsSelectedCustomer", RegisterFields(F::customer), &showsSelectedCustomer},
        StateRule{"showsCustomerLookup", RegisterFields(F::customer), &showsCustomerLookup},
        StateRule{"showsVerifiedCustomer", RegisterFields(F::customer), &showsVerifiedCustomer},
        StateRule{"showsHistorySheet", RegisterFields(F::history), &showsHistorySheet},
        StateRule{"showsHistorySpinner", RegisterFields(F::history), &showsHistorySpinner},
        StateRule{"showsHistoryEmpty", RegisterFields(F::history) | F::savedSales,
                  &showsHistoryEmpty},
        StateRule{"showsLoadMoreHistory", RegisterFields(F::history), &showsLoadMoreHistory},
        StateRule{"showsReversal", RegisterFields(F::history), &showsReversal},
        StateRule{"canUseHistorySheet", RegisterFields(F::actionLock), &canUseHistorySheet},
        StateRule{"canLoadMoreHistory", RegisterFields(F::history), &canLoadMoreHistory},
        StateRule{"canActOnSavedSale", RegisterFields(F::online) | F::actionLock,
                  &canActOnSavedSale},
        StateRule{"canSubmitReversal", RegisterFields(F::history) | F::actionLock,
                  &canSubmitReversal},
    };
    return kRules;
}

RegisterFields readsOf(bool (*rule)(const RegisterState&)) {
    const auto rules = stateRules();
    const auto found = std::ranges::find(rules, rule, &StateRule::holds);
    return found != rules.end() ? found->reads : ~RegisterFields();
}

} // namespace revodivi::ui::rules
