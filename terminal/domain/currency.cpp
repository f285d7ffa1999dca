#include "terminal/domain/currency.h"

#include "terminal/domain/domain_error.h"

#include <algorithm>

namespace revodivi::domain {

bool isSupportedCurrency(std::string_view value) noexcept {
    return std::ranges::find(kSupportedCurrencies, value) != kSupportedCurrencies.end();
}

int currencyMinorDigits(std::string_view currency) {
    if (!isSupportedCurrency(currency)) {
        throw DomainError(kUnsupportedCurrency);
    }
    return currency == "JOD" ? 3 : 2;
}

std::int64_t currencyScale(std::string_view currency) {
    return currencyMinorDigits(currency) == 3 ? 1000 : 100;
}

double minorToMajor(JsonNumber amount, std::string_view currency) {
    if (!isSafeInteger(amount)) {
        throw DomainError(kInvalidMoneyAmount);
    }
    return amount / static_cast<double>(currencyScale(currency));
}

} // namespace revodivi::domain
