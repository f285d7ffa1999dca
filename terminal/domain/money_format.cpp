#include "terminal/domain/money_format.h"

#include "terminal/domain/currency.h"
#include "terminal/domain/currency_formatter.h"
#include "terminal/domain/domain_error.h"

#include <cstdlib>

namespace revodivi::domain {

namespace {

std::int64_t requireSafeAmount(JsonNumber amount) {
    const std::optional<std::int64_t> integer = toSafeInteger(amount);
    if (!integer) {
        throw DomainError(kInvalidMoneyAmount);
    }
    return *integer;
}

} // namespace

std::string formatMoney(JsonNumber amount, std::string_view currency, std::string_view locale) {
    if (!isSupportedCurrency(currency)) {
        throw DomainError(kUnsupportedCurrency);
    }
    const std::int64_t minor = requireSafeAmount(amount);
    return cachedCurrencyFormatter(locale, currency).format(minor);
}

std::string formatMoneyOrDash(JsonNumber amount, std::optional<std::string_view> currency,
                              std::string_view locale) {
    if (!currency || !isSupportedCurrency(*currency) || !isSafeInteger(amount)) {
        return std::string(kNoAmount);
    }
    return formatMoney(amount, *currency, locale);
}

std::string formatFixedDecimal(JsonNumber amount, std::string_view currency) {
    const std::int64_t minor = requireSafeAmount(amount);
    const int minorDigits = currencyMinorDigits(currency);
    const std::int64_t scale = currencyScale(currency);
    // Safe integers are far from the int64_t limits, so the magnitude cannot overflow.
    const std::int64_t magnitude = std::llabs(minor);
    std::string fraction = std::to_string(magnitude % scale);
    fraction.insert(0, static_cast<std::size_t>(minorDigits) - fraction.size(), '0');
    return (minor < 0 ? "-" : "") + std::to_string(magnitude / scale) + "." + fraction;
}

} // namespace revodivi::domain
