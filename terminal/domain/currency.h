#pragma once

#include "terminal/domain/json_fields.h"
#include "terminal/domain/json_number.h"

#include <array>
#include <concepts>
#include <cstdint>
#include <string_view>

namespace revodivi::domain {

/// The four currencies of the terminal, in their display order.
inline constexpr std::array<std::string_view, 4> kSupportedCurrencies{"USD", "ILS", "JOD", "EUR"};

/// True when the text is exactly one of the four codes.
[[nodiscard]] bool isSupportedCurrency(std::string_view value) noexcept;
/// True when the JSON value is text holding one of the four codes. (A template
/// so that plain text never converts to a JSON value and becomes ambiguous.)
template <std::same_as<Json> Value>
[[nodiscard]] bool isSupportedCurrency(const Value& value) noexcept {
    return value.is_string() &&
           isSupportedCurrency(std::string_view(value.template get_ref<const std::string&>()));
}

/// 3 for "JOD", 2 for the others. Throws DomainError("Unsupported currency").
[[nodiscard]] int currencyMinorDigits(std::string_view currency);

/// Minor units per major unit: 100 or 1000. Throws as currencyMinorDigits.
[[nodiscard]] std::int64_t currencyScale(std::string_view currency);

/// The amount in major units, only on the way to display. Throws
/// DomainError("Invalid money amount") unless the amount is a safe integer,
/// then as currencyMinorDigits.
[[nodiscard]] double minorToMajor(JsonNumber amount, std::string_view currency);

} // namespace revodivi::domain
