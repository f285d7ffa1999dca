#pragma once

#include "revodivi/state/host_bridge.h"

#include <optional>
#include <string>

namespace revodivi::state {

/// A stored document's text read back as JSON. A plain struct rather than
/// std::expected<Json, ...>, which g++ 12 cannot carry through a coroutine.
struct StoredJson {
    Json value;
    /// Set when the text is not JSON: the parser's message, or the caller's
    /// fixed text where the stored text must not be echoed.
    std::optional<std::string> failure;
};

/// The host answers a document as text. An answer that is not text is taken
/// as the value itself.
[[nodiscard]] StoredJson parseStoredJson(const Json& answer);

/// As above, but a parse failure gives `failureText` instead of the parser's
/// message, which quotes the text it stopped at (for secrets).
[[nodiscard]] StoredJson parseStoredJson(const Json& answer, const std::string& failureText);

/// Compact JSON text as the host stores it. Text that is not valid UTF-8
/// is written with replacement characters instead of failing the write.
[[nodiscard]] std::string compactJsonText(const Json& value);

/// A member of an object, or nullptr when `object` is not an object or lacks it.
[[nodiscard]] const Json* memberOf(const Json& object, const char* name);

[[nodiscard]] bool isTextMember(const Json& object, const char* name);

/// A JSON number that is an integer of magnitude at most 2^53-1.
[[nodiscard]] bool isSafeIntegerValue(const Json* value);

/// A JSON number; every number JSON can hold is finite.
[[nodiscard]] bool isFiniteNumber(const Json* value);

} // namespace revodivi::state
