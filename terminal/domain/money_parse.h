#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace revodivi::domain {

/// Reads the cashier's decimal text as minor units of the currency: ASCII,
/// Arabic-Indic or Extended Arabic-Indic digits, optionally "." (or the first
/// Arabic decimal separator) and at most as many decimals as the currency
/// has. Bad text gives none; zero is a valid result. Throws
/// DomainError("Unsupported currency") for a currency outside the table.
[[nodiscard]] std::optional<std::int64_t> parseMoney(std::string_view text,
                                                     std::string_view currency);

} // namespace revodivi::domain
