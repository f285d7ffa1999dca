#include "terminal/domain/redemption.h"
#include "terminal/domain/timestamp.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace revodivi::domain {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const auto kNow = std::chrono::system_clock::time_point(*parseIsoTimestamp("2024-05-01T12:00:00Z"));

Customer customer() {
    Customer c;
    c.id = "c-1";
    c.code = "VT-AB12CD";
    c.name = "Rana";
    c.currency = "USD";
    c.balance = 10000;
    c.redemptionPoints = 100;
    c.redemptionValue = 100;
    c.minRedeem = 1;
    c.maxRedeem = 50;
    return c;
}

Customer with(Customer c, auto change) {
    change(c);
    return c;
}

PendingRedemption reservation(double dollarValue = 700, double points = 70000,
                              std::string expiresAt = "2024-05-01T12:30:00.000Z") {
    return PendingRedemption{"r-1", "USD", dollarValue, points, std::move(expiresAt)};
}

Customer reserving(PendingRedemption r) {
    Customer c = customer();
    c.pendingRedemption = std::move(r);
    return c;
}

struct QuoteCase {
    const char* name;
    std::optional<Customer> customer;
    double total;
    double discount;
    bool useReservation;
    RedemptionQuote expected;
};

constexpr RedemptionQuote quote(std::int64_t points, std::int64_t minMinor, std::int64_t maxMinor,
                                std::optional<RedemptionError> error = std::nullopt) {
    return RedemptionQuote{points, minMinor, maxMinor, error};
}

using enum RedemptionError;

TEST(QuoteRedemption, FollowsTheRulesInOrder) {
    const std::vector<QuoteCase> cases{
        {"no customer, no discount", std::nullopt, 1000, 0, false, quote(0, 0, 0)},
        {"no customer, a discount", std::nullopt, 1000, 500, false, quote(0, 0, 0, invalid)},
        {"rate value 0, no discount", with(customer(), [](Customer& c) { c.redemptionValue = 0; }),
         1000, 0, false, quote(0, 0, 0)},
        {"rate value 0, a discount", with(customer(), [](Customer& c) { c.redemptionValue = 0; }),
         1000, 500, false, quote(0, 0, 0, invalid)},
        {"fractional balance", with(customer(), [](Customer& c) { c.balance = 10.5; }), 1000, 500,
         false, quote(0, 0, 0, invalid)},
        {"unsupported currency", with(customer(), [](Customer& c) { c.currency = "GBP"; }), 1000,
         500, false, quote(0, 0, 0, invalid)},
        {"three points for two cents: 5 takes 8",
         with(customer(),
              [](Customer& c) {
                  c.redemptionPoints = 3;
                  c.redemptionValue = 2;
                  c.minRedeem = 0;
              }),
         1000, 5, false, quote(8, 0, 5000)},
        {"one for one: 250 takes 250", customer(), 1000, 250, false, quote(250, 100, 5000)},
        {"at the minimum", customer(), 10000, 100, false, quote(100, 100, 5000)},
        {"at the maximum", customer(), 10000, 5000, false, quote(5000, 100, 5000)},
        {"below the minimum", customer(), 10000, 99, false, quote(99, 100, 5000, outsideLimits)},
        {"above the maximum", customer(), 10000, 5001, false,
         quote(5001, 100, 5000, outsideLimits)},
        {"zero discount has no error", customer(), 10000, 0, false, quote(0, 100, 5000)},
        {"unreadable minimum", with(customer(), [](Customer& c) { c.minRedeem = 1.005; }), 10000,
         500, false, quote(0, 0, 5000, invalid)},
        {"unreadable minimum, zero discount",
         with(customer(), [](Customer& c) { c.minRedeem = 1.005; }), 10000, 0, false,
         quote(0, 0, 5000)},
        {"negative maximum", with(customer(), [](Customer& c) { c.maxRedeem = -1; }), 10000, 500,
         false, quote(0, 100, 0, invalid)},
        {"NaN maximum", with(customer(), [](Customer& c) { c.maxRedeem = kNaN; }), 10000, 500,
         false, quote(0, 100, 0, invalid)},
        {"maximum of 1e21", with(customer(), [](Customer& c) { c.maxRedeem = 1e21; }), 10000, 500,
         false, quote(0, 100, 0, invalid)},
        {"maximum past 2^53-1 minor units",
         with(customer(), [](Customer& c) { c.maxRedeem = 1e15; }), 10000, 500, false,
         quote(0, 100, 0, invalid)},
        {"maximum just inside 2^53-1 minor units",
         with(customer(), [](Customer& c) { c.maxRedeem = 1e13; }), 10000, 500, false,
         quote(500, 100, 1000000000000000)},
        {"negative zero minimum reads as 0",
         with(customer(), [](Customer& c) { c.minRedeem = -0.0; }), 10000, 50, false,
         quote(50, 0, 5000)},
        {"JOD limits keep three decimals",
         with(customer(),
              [](Customer& c) {
                  c.currency = "JOD";
                  c.minRedeem = 1.005;
              }),
         100000, 2000, false, quote(2000, 1005, 50000)},
        {"maximum below minimum", with(customer(), [](Customer& c) { c.maxRedeem = 0.5; }), 10000,
         500, false, quote(0, 100, 50, invalid)},
        {"invalid discount", customer(), 10000, kNaN, false, quote(0, 100, 5000, invalid)},
        {"negative discount", customer(), 10000, -100, false, quote(0, 100, 5000, invalid)},
        {"fractional discount", customer(), 10000, 100.5, false, quote(0, 100, 5000, invalid)},
        {"invalid total", customer(), kNaN, 100, false, quote(0, 100, 5000, invalid)},
        {"negative total", customer(), -1, 100, false, quote(0, 100, 5000, invalid)},
        {"above the total", customer(), 400, 500, false, quote(500, 100, 5000, exceedsTotal)},
        {"above the total beats the limits and the balance",
         with(customer(), [](Customer& c) { c.balance = 0; }), 4000, 9000, false,
         quote(9000, 100, 5000, exceedsTotal)},
        {"more points than the balance", with(customer(), [](Customer& c) { c.balance = 499; }),
         10000, 500, false, quote(500, 100, 5000, insufficientBalance)},
        {"exactly the balance", with(customer(), [](Customer& c) { c.balance = 500; }), 10000, 500,
         false, quote(500, 100, 5000)},
        {"points beyond 2^53-1 never pass the balance",
         with(customer(),
              [](Customer& c) {
                  c.redemptionPoints = 10;
                  c.redemptionValue = 1;
                  c.balance = 9007199254740991;
                  c.minRedeem = 0;
                  c.maxRedeem = 1e13;
              }),
         1e15, 1e15, false, quote(10000000000000000, 0, 1000000000000000, insufficientBalance)},
        {"points beyond int64_t saturate",
         with(customer(),
              [](Customer& c) {
                  c.redemptionPoints = 9007199254740991;
                  c.redemptionValue = 1;
                  c.balance = 9007199254740991;
                  c.minRedeem = 0;
                  c.maxRedeem = 1e13;
              }),
         1e15, 1e15, false,
         quote(std::numeric_limits<std::int64_t>::max(), 0, 1000000000000000, insufficientBalance)},
    };
    for (const QuoteCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quoteRedemption(c.customer, c.total, c.discount, c.useReservation, kNow),
                  c.expected);
    }
}

TEST(QuoteRedemption, ReservationRules) {
    const std::vector<QuoteCase> cases{
        {"using a reservation there is none of", customer(), 10000, 0, true,
         quote(0, 100, 5000, reservationUnavailable)},
        {"a valid reservation passes with its own points", reserving(reservation()), 10000, 700,
         true, quote(70000, 100, 5000)},
        {"limits and balance do not apply to it",
         with(reserving(reservation(9000, 999999)), [](Customer& c) { c.balance = 1; }), 10000,
         9000, true, quote(999999, 100, 5000)},
        {"expiring exactly now", reserving(reservation(700, 70000, "2024-05-01T12:00:00Z")), 10000,
         700, true, quote(700, 100, 5000, reservationUnavailable)},
        {"expired", reserving(reservation(700, 70000, "2024-04-30T23:59:59+00:00")), 10000, 700,
         true, quote(700, 100, 5000, reservationUnavailable)},
        {"unreadable expiry", reserving(reservation(700, 70000, "soon")), 10000, 700, true,
         quote(700, 100, 5000, reservationUnavailable)},
        {"a later expiry in another zone",
         reserving(reservation(700, 70000, "2024-05-01T14:00:01+02:00")), 10000, 700, true,
         quote(70000, 100, 5000)},
        {"another currency",
         with(reserving(reservation()), [](Customer& c) { c.pendingRedemption->currency = "EUR"; }),
         10000, 700, true, quote(700, 100, 5000, reservationUnavailable)},
        {"another amount", reserving(reservation()), 10000, 600, true,
         quote(600, 100, 5000, reservationUnavailable)},
        {"no points", reserving(reservation(700, 0)), 10000, 700, true,
         quote(700, 100, 5000, reservationUnavailable)},
        {"fractional points", reserving(reservation(700, 1.5)), 10000, 700, true,
         quote(700, 100, 5000, reservationUnavailable)},
        {"reservation above the total", reserving(reservation()), 500, 700, true,
         quote(700, 100, 5000, exceedsTotal)},
        {"a typed discount while a reservation is held", reserving(reservation()), 10000, 700,
         false, quote(700, 100, 5000, reservationUnavailable)},
        {"a reservation with a zero discount", reserving(reservation()), 10000, 0, true,
         quote(0, 100, 5000)},
    };
    for (const QuoteCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quoteRedemption(c.customer, c.total, c.discount, c.useReservation, kNow),
                  c.expected);
    }
}

TEST(RedemptionReviewReason, MapsTheFixedRefusals) {
    const std::vector<std::tuple<std::string, std::string, std::optional<std::string_view>>> cases{
        {"P0001", "Redemption amount is outside merchant limits", "redemption_limit"},
        {"P0001", "Redemption exceeds transaction limit", "redemption_limit"},
        {"P0001", "Daily redemption limit reached", "redemption_daily_limit"},
        {"P0001", "Insufficient points", "redemption_balance"},
        {"P0001", "Redemption is unavailable; refresh the customer", "redemption_refresh"},
        {"P0001", "Use or cancel the existing redemption first", "redemption_refresh"},
        {"P0001", "Redemption is disabled", "redemption_disabled"},
        {"P0001", "insufficient points", std::nullopt},
        {"P0001", "Insufficient points.", std::nullopt},
        {"P0001", "Something else", std::nullopt},
        {"23505", "Insufficient points", std::nullopt},
        {"", "Insufficient points", std::nullopt},
    };
    for (const auto& [code, message, reason] : cases) {
        SCOPED_TRACE(code + " " + message);
        EXPECT_EQ(redemptionReviewReason(BackendError{code, message, std::nullopt, std::nullopt}),
                  reason);
    }
}

TEST(RedemptionErrorName, TheKindsAsText) {
    EXPECT_EQ(redemptionErrorName(invalid), "invalid");
    EXPECT_EQ(redemptionErrorName(exceedsTotal), "exceedsTotal");
    EXPECT_EQ(redemptionErrorName(reservationUnavailable), "reservationUnavailable");
    EXPECT_EQ(redemptionErrorName(outsideLimits), "outsideLimits");
    EXPECT_EQ(redemptionErrorName(insufficientBalance), "insufficientBalance");
}

} // namespace
} // namespace revodivi::domain
