#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace revodivi::domain {

/// Keys of the offer panel's text table. Some names also occur in the
/// register's table with other texts; every lookup names its table.
enum class OfferText {
    saleOffer,
    removeOffer,
    code,
    busy,
    customer,
    percentage,
    fixed,
    bogo,
    minimumLabel,
    details,
    maximumLabel,
    unresolvedCustomer,
    customerMismatch,
    catalogItemsRequired,
    addPurchase,
    partialPurchase,
    eligible,
    freeShort,
    recovery,
    resume,
    checkAgain,
    offline,
    total,
    discount,
    net,
    confirmHelp,
    paidConfirm,
    retry,
    saving,
    cancel,
    unresolved,
    storage,
    title,
    locked,
    success,
    reversed,
    close,
    /// Messages for the backend's offer error codes.
    branchUnavailable,
    rateLimited,
    used,
    expired,
    changed,
    identity,
    minimum,
    started,
    limit,
    mismatch,
    unavailable,
    error,
};

/// One row: the key, its name, the text in each language, and whether the
/// text tells of a failure or a refusal (the register draws such a text in
/// its error style when it shows it as a message).
struct OfferTextEntry {
    OfferText id;
    std::string_view key;
    std::string_view english;
    std::string_view arabic;
    bool failure = false;
};

/// Every row, in the order of OfferText.
[[nodiscard]] std::span<const OfferTextEntry> offerTextTable() noexcept;

/// The text in the locale: Arabic for exactly "ar", English otherwise.
[[nodiscard]] std::string_view offerText(OfferText id, std::string_view locale) noexcept;

/// The text of a key given by name, or none for a name the table lacks.
[[nodiscard]] std::optional<std::string_view> findOfferText(std::string_view key,
                                                            std::string_view locale) noexcept;

} // namespace revodivi::domain
