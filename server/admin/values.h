#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace revodivi::admin {

// Readers of the values a command line or file row gives. Each answers the
// value, or a short text to follow the value's name ("price \"12.505\" has
// more than 2 decimals").

/// Largest amount or number of points the backend keeps exactly.
inline constexpr std::int64_t kSafeInteger = 9007199254740991;

/// Minor units of an amount: digits, optionally "." and at most
/// `minorDigits` decimals ("12", "12.5", "12.50" are 1250 in a currency of
/// two). No sign, grouping or exponent.
[[nodiscard]] std::expected<std::int64_t, std::string> parseAmount(std::string_view text,
                                                                   int minorDigits);
/// The amount with exactly `minorDigits` decimals, as parseAmount reads it.
[[nodiscard]] std::string formatAmount(std::int64_t minor, int minorDigits);

/// A whole number within [minimum, maximum], with an optional sign.
[[nodiscard]] std::expected<std::int64_t, std::string>
parseWhole(std::string_view text, std::int64_t minimum, std::int64_t maximum);

/// A non-negative decimal ("1.5") of at most 9 whole digits and 6 decimals,
/// returned as written for a numeric column.
[[nodiscard]] std::expected<std::string, std::string> parseDecimal(std::string_view text);

/// A percentage of at most two decimals, above 0 and up to 100, in basis
/// points ("12.5" is 1250).
[[nodiscard]] std::expected<int, std::string> parsePercent(std::string_view text);

/// Basis points as a percentage without trailing zeros ("12.5", "20").
[[nodiscard]] std::string formatPercent(std::int64_t basisPoints);

/// A calendar date, YYYY-MM-DD.
[[nodiscard]] std::expected<std::string, std::string> parseDate(std::string_view text);

/// An instant: a date (midnight UTC) or an ISO 8601 time with a zone
/// ("2025-03-01T09:30Z", "2025-03-01T09:30:00+02:00"), in a form PostgreSQL
/// reads; words such as "now" are refused.
[[nodiscard]] std::expected<std::string, std::string> parseInstant(std::string_view text);

/// A duration of minutes, hours or days ("15m", "12h", "2d") up to
/// `maximumDays`, as PostgreSQL interval text.
[[nodiscard]] std::expected<std::string, std::string> parseDuration(std::string_view text,
                                                                    int maximumDays);

/// A UUID in its usual 36-character form, lower-cased.
[[nodiscard]] std::expected<std::string, std::string> parseUuid(std::string_view text);

/// Text without leading or trailing ASCII white space.
[[nodiscard]] std::string_view trimmed(std::string_view text);

/// Whether text holds a control character (C0, DEL or C1).
[[nodiscard]] bool hasControlCharacter(std::string_view utf8);

/// Code points of valid UTF-8.
[[nodiscard]] std::size_t codePoints(std::string_view utf8);

/// A member code in the forms a card or a cashier gives ("vt-ab12cd",
/// "VTAB12CD"), as "VT-AB12CD".
[[nodiscard]] std::expected<std::string, std::string> parseMemberCode(std::string_view text);

/// A phone number in international form: "+" or "00", the country code and
/// number, with spaces, dots, dashes or brackets between digits; answered as
/// E.164 ("+970591234567"). A local number (leading 0) is refused: it names
/// no country.
[[nodiscard]] std::expected<std::string, std::string> parsePhone(std::string_view text);

/// `text` in double quotes, for an error line.
[[nodiscard]] std::string inQuotes(std::string_view text);

} // namespace revodivi::admin
