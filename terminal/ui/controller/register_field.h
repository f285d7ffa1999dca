#pragma once

#include <QFlags>

#include <cstdint>

namespace revodivi::ui {

/// What a change notification says changed, so views redraw only their part
/// and the autosave and loops react to exactly the fields they follow.
enum class RegisterField : std::uint32_t {
    locale = 1U << 0,
    windowState = 1U << 1,
    credentials = 1U << 2,
    demoMode = 1U << 3,
    pairCode = 1U << 4,
    pairingBusy = 1U << 5,
    catalogue = 1U << 6,    ///< products, rule, currency
    merchantName = 1U << 7, ///< merchantName, and the stored credentials' copy of it
    merchantActive = 1U << 8,
    verification = 1U << 9,
    online = 1U << 10,
    basket = 1U << 11,
    customer = 1U << 12,
    candidates = 1U << 13, ///< candidates, hasMoreCandidates, lastQuery
    lookup = 1U << 14,
    lookupBusy = 1U << 15,
    actionLock = 1U << 16,
    discountInput = 1U << 17,
    useReserved = 1U << 18,
    manualItem = 1U << 19, ///< manualName, manualPrice, manualInvalid
    offerCode = 1U << 20,
    savedSales = 1U << 21, ///< savedSales, queueCount
    history = 1U << 22,    ///< the history and recovery sheet's fields
    pointsSheet = 1U << 23,
    storageLocked = 1U << 24,
    restored = 1U << 25,
    appVersion = 1U << 26,
    message = 1U << 27,
    scannerStatus = 1U << 28, ///< scannerStatus, scannerRequestBusy
    saleKey = 1U << 29,
};
Q_DECLARE_FLAGS(RegisterFields, RegisterField)
Q_DECLARE_OPERATORS_FOR_FLAGS(RegisterFields)

/// Every field: what a view built after the register started must draw.
inline constexpr RegisterFields kEveryRegisterField =
    RegisterFields::fromInt((static_cast<std::uint32_t>(RegisterField::saleKey) << 1U) - 1U);

} // namespace revodivi::ui
