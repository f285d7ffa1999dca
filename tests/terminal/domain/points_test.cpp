#include "terminal/domain/points.h"
#include "terminal/domain/timestamp.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace revodivi::domain {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

std::chrono::system_clock::time_point at(std::string_view timestamp) {
    const std::optional<WallClockMillis> parsed = parseIsoTimestamp(timestamp);
    EXPECT_TRUE(parsed) << timestamp;
    return parsed.value_or(WallClockMillis{});
}

TEST(ScaleExact, ReadsTheFactorAsItsShortestDecimal) {
    struct Case {
        double value;
        double factor;
        std::int64_t divisor;
        double expected;
    };
    const std::vector<Case> cases{
        {1000, 0.1, 100, 1},
        {1234, 1.5, 100, 18},
        {10, 0.7, 1, 7},
        {100, 0.29, 1, 29},
        {3, 1.1, 1, 3},
        {15, 1.5, 1, 22},
        {18, 2, 1, 36},
        {-1234, 1.5, 100, -18},
        {1, 1e-7, 1, 0},
        {10000000, 1e-7, 1, 1},
        {3, 1e21, 1, 3e21},
        {7, 1e300, 1, 7e300},
        {9007199254740991, 1e308, 1, kInfinity},
        {1234, 0, 100, 0},
        {1234, -0.0, 100, 0},
        {1234, -1, 100, 0},
        {1234, kNaN, 100, 0},
        {1234, kInfinity, 100, 0},
        {1.5, 2, 1, 0},
        {9007199254740992.0, 1, 1, 0},
        {kNaN, 1, 1, 0},
        {1234, 1.5, 0, 0},
        {1234, 1.5, -100, 0},
        {9007199254740991, 1, 1, 9007199254740991},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " x " + std::to_string(c.factor) + " / " +
                     std::to_string(c.divisor));
        EXPECT_DOUBLE_EQ(scaleExact(c.value, c.factor, c.divisor), c.expected);
    }
}

LoyaltyRule rule(double pointsPerUnit) {
    LoyaltyRule r;
    r.currency = "USD";
    r.currencyMinorDigits = 2;
    r.enabled = true;
    r.pointsPerCurrencyUnit = pointsPerUnit;
    return r;
}

LoyaltyRule withBonus(LoyaltyRule r, std::optional<double> multiplier,
                      std::optional<std::string> start, std::optional<std::string> end) {
    r.bonusMultiplier = multiplier;
    r.bonusStartDate = std::move(start);
    r.bonusEndDate = std::move(end);
    return r;
}

TEST(ComputeAwardPoints, EarnsOnEligibleSales) {
    const auto now = at("2024-03-11T12:00:00Z");
    struct Case {
        const char* name;
        double total;
        LoyaltyRule rule;
        double discount;
        std::int64_t expected;
    };
    LoyaltyRule minimum = rule(1);
    minimum.minSpendMinor = 500;
    LoyaltyRule disabled = rule(1);
    disabled.enabled = false;
    LoyaltyRule foreign = rule(1);
    foreign.currency = "GBP";
    LoyaltyRule jod = rule(1);
    jod.currency = "JOD";
    LoyaltyRule capped = rule(1);
    capped.maxPointsPerTransaction = 10;
    LoyaltyRule fractionalCap = rule(1);
    fractionalCap.maxPointsPerTransaction = 10.5;
    LoyaltyRule badMinimum = rule(1);
    badMinimum.minSpendMinor = kNaN;
    const std::vector<Case> cases{
        {"1.5 a dollar on 12.34", 1234, rule(1.5), 0, 18},
        {"0.1 a dollar on 10.00 is exactly 1", 1000, rule(0.1), 0, 1},
        {"below the minimum spend", 499, minimum, 0, 0},
        {"at the minimum spend", 500, minimum, 0, 5},
        {"disabled rule", 1234, disabled, 0, 0},
        {"unsupported currency", 1234, foreign, 0, 0},
        {"JOD has 1000 minor units", 12345, jod, 0, 12},
        {"a points discount earns nothing", 1234, rule(1.5), 100, 0},
        {"a negative discount earns nothing", 1234, rule(1.5), -1, 0},
        {"an invalid discount earns nothing", 1234, rule(1.5), kNaN, 0},
        {"a total that is not a safe integer", 1234.5, rule(1.5), 0, 0},
        {"an unreadable minimum spend", 1234, badMinimum, 0, 0},
        {"never above the maximum per sale", 100000, capped, 0, 10},
        {"under the maximum per sale", 900, capped, 0, 9},
        {"a fractional maximum is not a fraction of a point", 100000, fractionalCap, 0, 10},
        {"no maximum when 0", 100000, rule(1), 0, 1000},
        {"never above 2^31-1", 9007199254740991, rule(1000), 0, kMaxPoints},
        {"a huge rate stays capped", 100, rule(1e300), 0, kMaxPoints},
        {"an unreadable rate earns nothing", 1234, rule(kNaN), 0, 0},
        {"a negative total earns nothing", -1234, withBonus(rule(1), 1, {}, {}), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(computeAwardPoints(c.total, c.rule, now, c.discount), c.expected);
    }
    EXPECT_EQ(computeAwardPoints(1234, rule(1.5), now), 18);
}

TEST(ComputeAwardPoints, BonusWindowByUtcCalendarDate) {
    const LoyaltyRule base = rule(1.5);
    const auto now = at("2024-03-11T12:00:00Z");
    struct Case {
        const char* name;
        LoyaltyRule rule;
        double total;
        std::chrono::system_clock::time_point now;
        std::int64_t expected;
    };
    const std::vector<Case> cases{
        {"double inside the window", withBonus(base, 2, "2024-03-01", "2024-03-31"), 1234, now, 36},
        {"1.5 times 15 is 22", withBonus(rule(1), 1.5, "2024-03-01", "2024-03-31"), 1500, now, 22},
        {"on the start date", withBonus(base, 2, "2024-03-11", "2024-03-31"), 1234, now, 36},
        {"on the end date", withBonus(base, 2, "2024-03-01", "2024-03-11"), 1234, now, 36},
        {"after the window", withBonus(base, 2, "2024-03-01", "2024-03-10"), 1234, now, 18},
        {"before the window", withBonus(base, 2, "2024-03-12", "2024-03-31"), 1234, now, 18},
        {"only a start date", withBonus(base, 2, "2024-03-01", std::nullopt), 1234, now, 18},
        {"only an end date", withBonus(base, 2, std::nullopt, "2024-03-31"), 1234, now, 18},
        {"an empty end date", withBonus(base, 2, "2024-03-01", ""), 1234, now, 18},
        {"no multiplier counts as 1", withBonus(base, std::nullopt, "2024-03-01", "2024-03-31"),
         1234, now, 18},
        {"an unreadable multiplier earns nothing",
         withBonus(base, kNaN, "2024-03-01", "2024-03-31"), 1234, now, 0},
        {"an infinite multiplier earns nothing",
         withBonus(base, kInfinity, "2024-03-01", "2024-03-31"), 1234, now, 0},
        {"a negative multiplier earns nothing", withBonus(base, -2, "2024-03-01", "2024-03-31"),
         1234, now, 0},
        {"an unreadable multiplier outside the window is unused",
         withBonus(base, kNaN, "2024-04-01", "2024-04-30"), 1234, now, 18},
        // 00:30 on the 11th in UTC+2 is still the 10th in UTC.
        {"east of UTC just after local midnight", withBonus(base, 2, "2024-03-11", "2024-03-11"),
         1234, at("2024-03-11T00:30:00+02:00"), 18},
        {"the UTC date itself", withBonus(base, 2, "2024-03-10", "2024-03-10"), 1234,
         at("2024-03-11T00:30:00+02:00"), 36},
        {"boosted points are capped too", withBonus(rule(1), 1e10, "2024-03-01", "2024-03-31"),
         100000, now, kMaxPoints},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(computeAwardPoints(c.total, c.rule, c.now), c.expected);
    }
}

} // namespace
} // namespace revodivi::domain
