#pragma once

#include "terminal/domain/json_fields.h"

#include <concepts>
#include <string>
#include <string_view>

namespace revodivi::domain {

/// True when the trimmed text is "VTO-" (any case) and either 8 characters of
/// A-Z and 0-7 or 32 hexadecimal digits, in any case.
[[nodiscard]] bool isOfferCode(std::string_view text) noexcept;

/// True when the JSON value is text holding an offer code.
template <std::same_as<Json> Value> [[nodiscard]] bool isOfferCode(const Value& value) noexcept {
    return value.is_string() &&
           isOfferCode(std::string_view(value.template get_ref<const std::string&>()));
}

/// The canonical offer code: "VTO-" and the short form in upper case with 0
/// read as O and 1 as I, or the long form in lower case. Does not validate.
[[nodiscard]] std::string normalizeOfferCode(std::string_view text);

} // namespace revodivi::domain
