#include "terminal/domain/redemption.h"

#include "terminal/domain/currency.h"
#include "terminal/domain/money_parse.h"
#include "terminal/domain/timestamp.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace revodivi::domain {

namespace {

using boost::multiprecision::cpp_int;

bool isSafeIntegerAtLeast(JsonNumber value, JsonNumber low) {
    return isSafeInteger(value) && value >= low;
}

// A limit in major units as minor units: its shortest plain decimal text
// read with parseMoney. None when negative, not finite, 1e21 or more, with
// more decimals than the currency has, or beyond 2^53-1 minor units.
std::optional<std::int64_t> readLimit(JsonNumber majorUnits, std::string_view currency) {
    if (!std::isfinite(majorUnits) || majorUnits < 0 || majorUnits >= 1e21) {
        return std::nullopt;
    }
    std::array<char, 64> buffer{};
    // Fixed notation, shortest round trip; +0.0 so that -0 reads as 0.
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                            majorUnits + 0.0, std::chars_format::fixed);
    if (error != std::errc()) {
        return std::nullopt;
    }
    return parseMoney(std::string_view(buffer.data(), end), currency);
}

bool reservationMatches(const PendingRedemption& reservation, const Customer& customer,
                        JsonNumber discountMinor, std::chrono::system_clock::time_point now) {
    if (reservation.currency != customer.currency || reservation.dollar_value != discountMinor ||
        !isSafeInteger(reservation.points) || reservation.points <= 0) {
        return false;
    }
    const std::optional<WallClockMillis> expiresAt = parseIsoTimestamp(reservation.expires_at);
    return expiresAt && *expiresAt > std::chrono::floor<std::chrono::milliseconds>(now);
}

std::int64_t saturatedInt64(const cpp_int& value) {
    constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max();
    return value > kLimit ? kLimit : value.convert_to<std::int64_t>();
}

} // namespace

std::string_view redemptionErrorName(RedemptionError error) noexcept {
    switch (error) {
    case RedemptionError::invalid:
        return "invalid";
    case RedemptionError::exceedsTotal:
        return "exceedsTotal";
    case RedemptionError::reservationUnavailable:
        return "reservationUnavailable";
    case RedemptionError::outsideLimits:
        return "outsideLimits";
    case RedemptionError::insufficientBalance:
        return "insufficientBalance";
    }
    return "invalid";
}

RedemptionQuote quoteRedemption(const std::optional<Customer>& customer, JsonNumber totalMinor,
                                JsonNumber discountMinor, bool useReservation,
                                std::chrono::system_clock::time_point now) {
    RedemptionQuote quote;
    const bool noDiscount = discountMinor == 0;
    if (!customer || !isSupportedCurrency(customer->currency) ||
        !isSafeIntegerAtLeast(customer->balance, 0) ||
        !isSafeIntegerAtLeast(customer->redemptionPoints, 1) ||
        !isSafeIntegerAtLeast(customer->redemptionValue, 1)) {
        if (!noDiscount) {
            quote.error = RedemptionError::invalid;
        }
        return quote;
    }

    const std::optional<std::int64_t> minMinor = readLimit(customer->minRedeem, customer->currency);
    const std::optional<std::int64_t> maxMinor = readLimit(customer->maxRedeem, customer->currency);
    quote.minMinor = minMinor.value_or(0);
    quote.maxMinor = maxMinor.value_or(0);

    if (useReservation && !customer->pendingRedemption) {
        quote.error = RedemptionError::reservationUnavailable;
        return quote;
    }
    if (noDiscount) {
        return quote;
    }
    if (!isSafeIntegerAtLeast(discountMinor, 0) || !isSafeIntegerAtLeast(totalMinor, 0) ||
        !minMinor || !maxMinor || *maxMinor < *minMinor) {
        quote.error = RedemptionError::invalid;
        return quote;
    }

    const std::int64_t discount = *toSafeInteger(discountMinor);
    const std::int64_t redemptionValue = *toSafeInteger(customer->redemptionValue);
    const cpp_int points =
        (cpp_int(discount) * *toSafeInteger(customer->redemptionPoints) + redemptionValue - 1) /
        redemptionValue;
    quote.points = saturatedInt64(points);

    if (discountMinor > totalMinor) {
        quote.error = RedemptionError::exceedsTotal;
        return quote;
    }
    if (useReservation) {
        const PendingRedemption& reservation = *customer->pendingRedemption;
        if (!reservationMatches(reservation, *customer, discountMinor, now)) {
            quote.error = RedemptionError::reservationUnavailable;
            return quote;
        }
        quote.points = *toSafeInteger(reservation.points);
        return quote;
    }
    if (customer->pendingRedemption) {
        quote.error = RedemptionError::reservationUnavailable;
        return quote;
    }
    if (discount < *minMinor || discount > *maxMinor) {
        quote.error = RedemptionError::outsideLimits;
        return quote;
    }
    // The balance is a safe integer, so this also refuses points beyond 2^53-1.
    if (points > *toSafeInteger(customer->balance)) {
        quote.error = RedemptionError::insufficientBalance;
    }
    return quote;
}

std::optional<std::string_view> redemptionReviewReason(const BackendError& error) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kReasons{{
        {"Redemption amount is outside merchant limits", "redemption_limit"},
        {"Redemption exceeds transaction limit", "redemption_limit"},
        {"Daily redemption limit reached", "redemption_daily_limit"},
        {"Insufficient points", "redemption_balance"},
        {"Redemption is unavailable; refresh the customer", "redemption_refresh"},
        {"Use or cancel the existing redemption first", "redemption_refresh"},
        {"Redemption is disabled", "redemption_disabled"},
    }};
    if (error.code != "P0001") {
        return std::nullopt;
    }
    for (const auto& [message, reason] : kReasons) {
        if (error.message == message) {
            return reason;
        }
    }
    return std::nullopt;
}

} // namespace revodivi::domain
