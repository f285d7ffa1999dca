#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace revodivi::domain {

/// Text in the domain is UTF-8. Lengths "in characters" are UTF-16 code units,
/// which is how the cashier-facing limits were defined. Invalid UTF-8 bytes
/// read as U+FFFD, one byte at a time, so no input can stop a rule.

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

/// Decodes the code point at `position` and moves `position` past it.
[[nodiscard]] char32_t decodeUtf8(std::string_view text, std::size_t& position) noexcept;

void appendUtf8(std::string& out, char32_t codePoint);

/// White space as String.prototype.trim and the \s class see it (Unicode
/// Zs, tab, vertical tab, form feed, the line terminators, U+FEFF), plus
/// U+0085, which Unicode also counts as white space.
[[nodiscard]] bool isWhiteSpace(char32_t codePoint) noexcept;

/// The text without leading and trailing white space.
[[nodiscard]] std::string_view trimWhiteSpace(std::string_view text) noexcept;

[[nodiscard]] std::size_t utf16Length(std::string_view text) noexcept;

/// The ASCII digit of an Arabic-Indic (U+0660..U+0669) or Extended
/// Arabic-Indic (U+06F0..U+06F9) digit, else 0.
[[nodiscard]] char asciiDigitOfArabicDigit(char32_t codePoint) noexcept;

[[nodiscard]] constexpr bool isAsciiDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}
[[nodiscard]] constexpr bool isAsciiLetter(char c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
[[nodiscard]] constexpr bool isAsciiAlphanumeric(char c) noexcept {
    return isAsciiDigit(c) || isAsciiLetter(c);
}
[[nodiscard]] constexpr bool isAsciiHexDigit(char c) noexcept {
    return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
[[nodiscard]] constexpr char asciiUpper(char c) noexcept {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
[[nodiscard]] constexpr char asciiLower(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

/// Comparison that folds ASCII letters only, as the recognisers need.
[[nodiscard]] bool startsWithIgnoringAsciiCase(std::string_view text,
                                               std::string_view prefix) noexcept;

/// Full Unicode case mapping without locale tailoring (ß becomes SS).
[[nodiscard]] std::string toUpperCase(std::string_view text);
[[nodiscard]] std::string toLowerCase(std::string_view text);

} // namespace revodivi::domain
