#pragma once

#include <cstddef>
#include <string_view>

namespace revodivi::core {

/// Strict UTF-8: shortest forms only, no surrogates, nothing past U+10FFFF.
[[nodiscard]] bool isValidUtf8(std::string_view bytes);

/// The length of the multi-byte sequence that starts at `at` (whose first
/// byte is 0x80 or above), or 0 when it is not strict UTF-8.
[[nodiscard]] std::size_t utf8SequenceLength(const unsigned char* at, const unsigned char* end);

} // namespace revodivi::core
