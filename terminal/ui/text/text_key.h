#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace revodivi::ui {

/// Keys of the register's text table, named as the texts are known across the
/// register. The offer panel has a table of its own (domain::OfferText); a few
/// names occur in both with different texts, so every lookup names its table.
enum class TextKey {
    /// Connection, pairing and storage.
    storageFailed,
    currencyUnavailable,
    connectionError,
    nativeRequired,
    pairError,
    switchBlocked,
    switchError,
    merchantConnected,
    pairedOffline,
    register_, // "register" is a C++ keyword; keyName gives "register".
    pairedRevodivi,
    checkingMerchant,
    demoStatus,
    connectMerchant,
    pairAgain,
    switchMerchant,
    versionLabel,

    /// Scanner strip and customer look-up.
    scannerPermission,
    scannerUnavailable,
    scannerRestart,
    scannerRestartAfterSale,
    enableScanner,
    restartScanner,
    retryScanner,
    scannerPermissionFollowUp,
    scannerPermissionError,
    pending,
    customer,
    customerPlaceholder,
    find,
    clear,
    balance,
    points,
    loadMore,
    chooseCustomer,
    customerNotFound,
    lookupFailed,
    onlineLookupRequired,
    offlineCustomer,
    sampleCustomer,
    unknownProduct,

    /// Sale section, checkout and redemption.
    items,
    emptyTitle,
    emptyBody,
    manualPrice,
    optionalItemName,
    optionalNamePlaceholder,
    add,
    invalidAmount,
    saleItem,
    quantity,
    decrease,
    increase,
    remove,
    discount,
    useReserved,
    redemptionRange,
    redemptionDeduction,
    onlineRedemptionRequired,
    total,
    earns,
    noRedemptionEarnings,
    markPaid,
    completeWithRedemption,
    saving,
    details,
    ruleUnit,
    ruleVersionLabel,
    exactNote,
    close,
    customerRequired,
    invalidSale,
    demoSale,
    redemptionComplete,
    saleNoPoints,
    saleQueued,
    needsReview,
    reversed,
    discountUnconfirmed,
    discountLimitError,
    discountDailyError,
    discountBalanceError,
    discountRefreshError,
    discountDisabledError,
    discountTotalError,
    discountInvalidError,

    /// History and recovery sheets.
    history,
    reversalHelp,
    noSales,
    reverseSale,
    reason,
    confirmReversal,
    historyFailed,
    reversalFailed,
    recovery,
    recoveryHelp,
    queueEmpty,
    retrySale,
    cancelUnsent,
    recovered,
    retryUnconfirmed,
    unsentCancelled,
    alreadyRecorded,

    /// Window chrome and pairing screen.
    updateCheck,
    language,
    compact,
    hide,
    expand,
    connected,
    offline,
    demo,
    merchantPaused,
    internetAvailable,
    restoringRegister,
    secureStoragePrompt,
    pairTitle,
    pairBody,
    pairCode,
    pairAction,
    pairing,

    /// Update banner.
    updateChecking,
    updateDownloading,
    updateReady,
    updateInstalling,
    updateError,
    updateRetry,
    updateInstall,
    updateWait,
};

inline constexpr std::size_t kTextKeyCount = static_cast<std::size_t>(TextKey::updateWait) + 1;

/// Every key, in declaration order.
[[nodiscard]] std::span<const TextKey> allTextKeys() noexcept;

/// The key's name ("storageFailed"); the same as the enumerator's, except
/// "register" for TextKey::register_.
[[nodiscard]] std::string_view keyName(TextKey key) noexcept;

} // namespace revodivi::ui
