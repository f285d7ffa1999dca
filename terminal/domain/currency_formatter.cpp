#include "terminal/domain/currency_formatter.h"

#include "terminal/domain/currency.h"

#include <unicode/currunit.h>
#include <unicode/numberformatter.h>

#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace revodivi::domain {

struct CurrencyFormatter::Impl {
    icu::number::LocalizedNumberFormatter formatter;
};

const char* formatterLocaleId(std::string_view locale) {
    // Arabic-Indic digits by name: newer locale data answers Latin digits
    // for plain "ar", and every register must show the same text.
    return locale == "ar" ? "ar@numbers=arab" : "en-US";
}

CurrencyFormatter::CurrencyFormatter(std::shared_ptr<const Impl> impl)
    : m_impl(std::move(impl)) {}

CurrencyFormatter CurrencyFormatter::create(std::string_view locale, std::string_view currency) {
    const int minorDigits = currencyMinorDigits(currency);
    UErrorCode status = U_ZERO_ERROR;
    const icu::CurrencyUnit unit(
        icu::StringPiece(currency.data(), static_cast<std::int32_t>(currency.size())), status);
    if (U_FAILURE(status)) {
        throw std::runtime_error("Currency formatter unavailable");
    }
    auto impl = std::make_shared<Impl>(
        Impl{icu::number::NumberFormatter::withLocale(icu::Locale(formatterLocaleId(locale)))
                 .unit(unit)
                 .scale(icu::number::Scale::powerOfTen(-minorDigits))
                 .precision(icu::number::Precision::fixedFraction(minorDigits))});
    return CurrencyFormatter(std::move(impl));
}

std::string CurrencyFormatter::format(std::int64_t amountMinor) const {
    UErrorCode status = U_ZERO_ERROR;
    const icu::number::FormattedNumber formatted = m_impl->formatter.formatInt(amountMinor, status);
    std::string text;
    formatted.toTempString(status).toUTF8String(text);
    if (U_FAILURE(status)) {
        throw std::runtime_error("Currency formatting failed");
    }
    return text;
}

const CurrencyFormatter& cachedCurrencyFormatter(std::string_view locale,
                                                 std::string_view currency) {
    // Grows by one entry per locale text and currency ever used; in practice
    // two locales times four currencies. Entries are never removed, and the
    // map's nodes do not move, so references into it stay valid.
    static std::mutex mutex;
    static std::unordered_map<std::string, const CurrencyFormatter> cache;

    std::string key;
    key.reserve(locale.size() + 1 + currency.size());
    key.append(locale).append(":").append(currency);
    {
        const std::lock_guard lock(mutex);
        if (const auto found = cache.find(key); found != cache.end()) {
            return found->second;
        }
    }
    // Built outside the lock so one slow creation does not stall other
    // threads; a lost race keeps the first entry.
    CurrencyFormatter created = CurrencyFormatter::create(locale, currency);
    const std::lock_guard lock(mutex);
    return cache.try_emplace(std::move(key), std::move(created)).first->second;
}

} // namespace revodivi::domain
