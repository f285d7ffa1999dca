#pragma once

#include "terminal/domain/json_number.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace revodivi::domain {

using Json = nlohmann::ordered_json;

/// Lenient readers for records that come from the backend or from stored
/// documents. They never throw on a member of the wrong type: they give the
/// value that makes the reading rule refuse it (NaN for a number, empty text),
/// because the rules themselves decide what is acceptable.

/// The member, or nullptr when the value is not an object or has no such member.
[[nodiscard]] const Json* findMember(const Json& object, std::string_view key);

/// A text member; empty when absent or not text.
[[nodiscard]] std::string readText(const Json& object, std::string_view key);

/// A text member that may be absent; none when absent, null or not text.
[[nodiscard]] std::optional<std::string> readOptionalText(const Json& object, std::string_view key);

/// A number member; NaN when absent or not a number.
[[nodiscard]] JsonNumber readNumber(const Json& object, std::string_view key);

/// A number member that may be absent; none when absent or null, NaN when
/// present but not a number.
[[nodiscard]] std::optional<JsonNumber> readOptionalNumber(const Json& object,
                                                           std::string_view key);

/// True only when the member is the JSON value true.
[[nodiscard]] bool readBool(const Json& object, std::string_view key);

/// A JSON value for a number: integral values as JSON integers, NaN and the
/// infinities as null (as JSON cannot hold them), other values as doubles.
[[nodiscard]] Json numberToJson(JsonNumber value);

/// A JSON value as a number: NaN unless it is a JSON number.
[[nodiscard]] JsonNumber numberFromJson(const Json& value);

/// Throws std::invalid_argument naming the record unless the value is an object.
void requireObject(const Json& value, std::string_view recordName);

} // namespace revodivi::domain
