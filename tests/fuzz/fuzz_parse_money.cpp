// parseMoney over arbitrary bytes: the first byte picks the currency (one
// choice is unsupported), the rest is the cashier's text.
#include "fuzz_check.h"
#include "terminal/domain/currency.h"
#include "terminal/domain/domain_error.h"
#include "terminal/domain/money_format.h"
#include "terminal/domain/money_parse.h"

#include <array>
#include <cstdint>
#include <string_view>

using namespace revodivi::domain;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    static constexpr std::array<std::string_view, 5> kCurrencies{"USD", "ILS", "JOD", "EUR", "GBP"};
    const std::string_view currency = kCurrencies[data[0] % kCurrencies.size()];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    std::optional<std::int64_t> amount;
    try {
        amount = parseMoney(text, currency);
    } catch (const DomainError& error) {
        FUZZ_CHECK(!isSupportedCurrency(currency));
        FUZZ_CHECK(std::string_view(error.what()) == kUnsupportedCurrency);
        return 0;
    }
    FUZZ_CHECK(isSupportedCurrency(currency));
    if (!amount) {
        return 0;
    }
    FUZZ_CHECK(*amount >= 0 && *amount <= kMaxSafeInteger);
    // The plain form of the amount reads back unchanged, and every amount
    // that parses can be shown.
    const std::string fixed = formatFixedDecimal(static_cast<double>(*amount), currency);
    FUZZ_CHECK(parseMoney(fixed, currency) == amount);
    FUZZ_CHECK(
        !formatMoney(static_cast<double>(*amount), currency, data[0] & 0x80 ? "ar" : "en").empty());
    return 0;
}
