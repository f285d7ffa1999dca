#pragma once

#include <cstdint>
#include <optional>

namespace revodivi::domain {

/// A number exactly as a JSON document or the backend delivers it: an IEEE
/// double. Amounts, counts and quantities that arrive from outside keep this
/// form so that a fraction, NaN, an infinity or a value beyond 2^53-1 can be
/// seen and refused by the rule that reads them, instead of being rounded
/// away when the record is read.
using JsonNumber = double;

/// 2^53-1: the largest integer a JsonNumber holds without loss.
inline constexpr std::int64_t kMaxSafeInteger = 9007199254740991;

/// True for an integral value whose magnitude is at most kMaxSafeInteger.
[[nodiscard]] bool isSafeInteger(JsonNumber value) noexcept;

/// The value as an integer when it is a safe integer, else none.
[[nodiscard]] std::optional<std::int64_t> toSafeInteger(JsonNumber value) noexcept;

} // namespace revodivi::domain
