#pragma once

#include "terminal/domain/json_number.h"
#include "terminal/domain/loyalty_rule.h"

#include <chrono>
#include <cstdint>

namespace revodivi::domain {

/// The highest points value anywhere (2^31-1).
inline constexpr std::int64_t kMaxPoints = 2147483647;

/// value x factor / divisor, truncated toward zero, with the factor read as
/// its shortest round-trip decimal (0.1 is exactly one tenth, 1.5 three
/// halves) and exact integer arithmetic. 0 when the value is not a safe
/// integer, the factor is negative or not finite, or the divisor is not
/// positive. Huge results come back as the nearest double (possibly infinite).
[[nodiscard]] JsonNumber scaleExact(JsonNumber value, JsonNumber factor, std::int64_t divisor);

/// The points the sale is expected to earn under the rule, 0 to kMaxPoints:
/// nothing for a sale with any discount (or an invalid one, NaN), a disabled
/// rule or one in an unsupported currency, a total that is not a safe integer
/// or below the minimum spend. The bonus multiplier applies when `now` falls
/// on or between the bonus dates (UTC calendar date).
[[nodiscard]] std::int64_t computeAwardPoints(JsonNumber totalMinor, const LoyaltyRule& rule,
                                              std::chrono::system_clock::time_point now,
                                              JsonNumber discountMinor = 0);

} // namespace revodivi::domain
