#include "terminal/domain/json_number.h"

#include <cmath>

namespace revodivi::domain {

bool isSafeInteger(JsonNumber value) noexcept {
    return std::isfinite(value) && std::trunc(value) == value &&
           std::fabs(value) <= static_cast<double>(kMaxSafeInteger);
}

std::optional<std::int64_t> toSafeInteger(JsonNumber value) noexcept {
    if (!isSafeInteger(value)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(value);
}

} // namespace revodivi::domain
