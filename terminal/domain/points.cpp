#include "terminal/domain/points.h"

#include "terminal/domain/currency.h"
#include "terminal/domain/text.h"
#include "terminal/domain/timestamp.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace revodivi::domain {

namespace {

using boost::multiprecision::cpp_int;

// A non-negative finite factor as significant digits D and decimal places p
// (negative p for trailing zeros given by an exponent), so factor = D / 10^p.
struct DecimalFactor {
    cpp_int digits;
    std::int64_t places = 0;
};

DecimalFactor shortestDecimal(double factor) {
    std::array<char, 64> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), factor);
    const std::string_view text(buffer.data(), error == std::errc() ? end : buffer.data());
    DecimalFactor decimal;
    bool afterPoint = false;
    std::size_t index = 0;
    for (; index < text.size() && text[index] != 'e'; ++index) {
        const char c = text[index];
        if (c == '.') {
            afterPoint = true;
        } else if (isAsciiDigit(c)) {
            decimal.digits = decimal.digits * 10 + (c - '0');
            decimal.places += afterPoint ? 1 : 0;
        }
    }
    if (index < text.size()) {
        std::int64_t exponent = 0;
        std::string_view digits = text.substr(index + 1);
        const bool negative = digits.starts_with('-');
        if (negative || digits.starts_with('+')) {
            digits.remove_prefix(1);
        }
        std::from_chars(digits.data(), digits.data() + digits.size(), exponent);
        decimal.places -= negative ? -exponent : exponent;
    }
    return decimal;
}

cpp_int powerOfTen(std::int64_t exponent) {
    return boost::multiprecision::pow(cpp_int(10), static_cast<unsigned>(exponent));
}

bool inBonusWindow(const LoyaltyRule& rule, std::chrono::system_clock::time_point now) {
    if (!rule.bonusStartDate || !rule.bonusEndDate || rule.bonusStartDate->empty() ||
        rule.bonusEndDate->empty()) {
        return false;
    }
    const std::string today = utcCalendarDate(now);
    return *rule.bonusStartDate <= today && today <= *rule.bonusEndDate;
}

std::int64_t capPoints(JsonNumber points) {
    if (!(points > 0)) {
        return 0;
    }
    return static_cast<std::int64_t>(std::clamp(points, 0.0, static_cast<double>(kMaxPoints)));
}

} // namespace

JsonNumber scaleExact(JsonNumber value, JsonNumber factor, std::int64_t divisor) {
    const std::optional<std::int64_t> integer = toSafeInteger(value);
    if (!integer || !std::isfinite(factor) || factor < 0 || divisor <= 0) {
        return 0;
    }
    if (factor == 0) {
        return 0;
    }
    DecimalFactor decimal = shortestDecimal(factor);
    if (decimal.places < 0) {
        decimal.digits *= powerOfTen(-decimal.places);
        decimal.places = 0;
    }
    const cpp_int numerator = cpp_int(*integer) * decimal.digits;
    const cpp_int denominator = cpp_int(divisor) * powerOfTen(decimal.places);
    // cpp_int division truncates toward zero, as the rule asks.
    return (numerator / denominator).convert_to<JsonNumber>();
}

std::int64_t computeAwardPoints(JsonNumber totalMinor, const LoyaltyRule& rule,
                                std::chrono::system_clock::time_point now,
                                JsonNumber discountMinor) {
    const bool eligible = discountMinor == 0 && rule.enabled &&
                          isSupportedCurrency(rule.currency) && isSafeInteger(totalMinor) &&
                          totalMinor >= rule.minSpendMinor;
    if (!eligible) {
        return 0;
    }
    const JsonNumber multiplier =
        inBonusWindow(rule, now) ? rule.bonusMultiplier.value_or(1.0) : 1.0;
    const std::int64_t base =
        capPoints(scaleExact(totalMinor, rule.pointsPerCurrencyUnit, currencyScale(rule.currency)));
    const std::int64_t boosted =
        capPoints(scaleExact(static_cast<JsonNumber>(base), multiplier, 1));
    // A fractional maximum must not turn the award into a fraction.
    if (rule.maxPointsPerTransaction > 0 &&
        static_cast<JsonNumber>(boosted) > rule.maxPointsPerTransaction) {
        return capPoints(std::floor(rule.maxPointsPerTransaction));
    }
    return boosted;
}

} // namespace revodivi::domain
