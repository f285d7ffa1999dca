#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace revodivi::domain {

/// The ICU locale of the formatters for a locale text: Arabic with
/// Arabic-Indic digits ("ar@numbers=arab", the tag ar-u-nu-arab) when the
/// text is exactly "ar", otherwise "en-US".
[[nodiscard]] const char* formatterLocaleId(std::string_view locale);

/// A locale-aware currency formatter in the locale of formatterLocaleId;
/// currency style with the ISO code; exactly the currency's minor digits.
/// Creating one is costly (locale data, pattern compilation); formatting with
/// one is cheap and thread-safe.
class CurrencyFormatter {
public:
    /// Throws DomainError("Unsupported currency") for a currency outside the table.
    [[nodiscard]] static CurrencyFormatter create(std::string_view locale,
                                                  std::string_view currency);

    /// The display text of an amount in minor units. The amount is scaled by
    /// a power of ten inside the formatter, so no binary fraction can change a
    /// digit, whatever the magnitude.
    [[nodiscard]] std::string format(std::int64_t amountMinor) const;

private:
    struct Impl;
    explicit CurrencyFormatter(std::shared_ptr<const Impl> impl);

    std::shared_ptr<const Impl> m_impl;
};

/// The formatter for the locale text and currency, created on first use and
/// kept for the life of the process under the key "<locale>:<currency>".
/// Safe to call from any thread; the reference stays valid for the life of
/// the process.
[[nodiscard]] const CurrencyFormatter& cachedCurrencyFormatter(std::string_view locale,
                                                               std::string_view currency);

} // namespace revodivi::domain
