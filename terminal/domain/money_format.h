#pragma once

#include "terminal/domain/json_number.h"

#include <optional>
#include <string>
#include <string_view>

namespace revodivi::domain {

/// "—" (U+2014), shown where an amount is missing or cannot be shown.
inline constexpr std::string_view kNoAmount = "\u2014";

/// Locale-aware display text of an amount in minor units, through the cached
/// formatter of the locale text and currency. Throws
/// DomainError("Unsupported currency") or DomainError("Invalid money amount")
/// (amount not a safe integer).
[[nodiscard]] std::string formatMoney(JsonNumber amount, std::string_view currency,
                                      std::string_view locale = "en");

/// As formatMoney, but "—" for a missing or unsupported currency or an amount
/// that is not a safe integer. Never throws a domain failure.
[[nodiscard]] std::string formatMoneyOrDash(JsonNumber amount,
                                            std::optional<std::string_view> currency,
                                            std::string_view locale = "en");

/// Plain decimal text with ASCII digits, no grouping or symbol and exactly
/// the currency's minor digits (1234 USD gives "12.34"), which parseMoney
/// reads back unchanged. Throws as minorToMajor.
[[nodiscard]] std::string formatFixedDecimal(JsonNumber amount, std::string_view currency);

} // namespace revodivi::domain
