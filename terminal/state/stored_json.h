#pragma once

#include "terminal/state/host_bridge.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace revodivi::state {

/// The deepest nesting of arrays and objects a stored document may have. Our
/// own documents nest at most five deep. The JSON library copies, compares
/// and writes values recursively, so a document nested far deeper (easily
/// written within the host's size limit) would overflow the stack at the
/// next write of the queue or the attempts; such a document is refused when
/// it is read instead.
inline constexpr std::size_t kMaxStoredDepth = 64;

/// A stored document's text read back as JSON. A plain struct rather than
/// std::expected<Json, ...>, which g++ 12 cannot carry through a coroutine.
struct StoredJson {
    Json value;
    /// Set when the document is refused.
    std::optional<std::string> failure;
};

/// Whether text that is not JSON is refused with the parser's message or
/// with the caller's fixed text. The parser's message quotes the text it
/// stopped at, so documents holding secrets hide it.
enum class ParserMessage { Shown, Hidden };

/// True when no array or object in the text lies more than `kMaxStoredDepth`
/// levels deep. Reads the text once, without recursion and without building
/// anything; brackets inside strings do not count.
[[nodiscard]] bool isWithinStoredDepth(std::string_view text);

/// Every stored document the terminal reads goes through here, so that each
/// load ends with the document or a refusal and never with a crash or an
/// exception. Refused with `invalidText`: nesting deeper than the bound, a
/// number beyond the range of a double, and an answer that is not text (the
/// host answers every document as text). Text that is not JSON is refused
/// with the parser's message or `invalidText`, as `parserMessage` says.
[[nodiscard]] StoredJson parseStoredJson(const Json& answer, std::string_view invalidText,
                                         ParserMessage parserMessage = ParserMessage::Shown);
[[nodiscard]] StoredJson parseStoredText(std::string_view text, std::string_view invalidText,
                                         ParserMessage parserMessage = ParserMessage::Shown);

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
