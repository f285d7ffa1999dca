#pragma once

#include "terminal/domain/backend_error.h"
#include "terminal/domain/customer.h"
#include "terminal/domain/json_number.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace revodivi::domain {

enum class RedemptionError {
    invalid,
    exceedsTotal,
    reservationUnavailable,
    outsideLimits,
    insufficientBalance,
};

/// "invalid", "exceedsTotal", "reservationUnavailable", "outsideLimits" or
/// "insufficientBalance".
[[nodiscard]] std::string_view redemptionErrorName(RedemptionError error) noexcept;

/// What a points discount takes and what the customer may redeem. Every field
/// the rules did not reach is 0.
struct RedemptionQuote {
    /// The points the discount takes (the exact value, saturated at the int64_t
    /// limit; only meaningful when there is no error).
    std::int64_t points = 0;
    /// The smallest and largest allowed discount in minor units; 0 when the
    /// customer's limit cannot be read.
    std::int64_t minMinor = 0;
    std::int64_t maxMinor = 0;
    std::optional<RedemptionError> error;

    friend bool operator==(const RedemptionQuote&, const RedemptionQuote&) = default;
};

/// Checks a points discount (in minor units; NaN for a discount the register
/// could not read) against the customer's wallet, limits and reservation. With
/// useReservation the discount must be the reservation's own, unexpired at
/// `now`, and its points are taken as they are.
[[nodiscard]] RedemptionQuote quoteRedemption(const std::optional<Customer>& customer,
                                              JsonNumber totalMinor, JsonNumber discountMinor,
                                              bool useReservation,
                                              std::chrono::system_clock::time_point now);

/// The review reason under which a refused redemption is kept: only for code
/// "P0001" and one of the backend's fixed messages (compared exactly), else none.
[[nodiscard]] std::optional<std::string_view> redemptionReviewReason(const BackendError& error);

} // namespace revodivi::domain
