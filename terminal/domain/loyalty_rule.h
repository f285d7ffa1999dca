#pragma once

#include "terminal/domain/json_fields.h"
#include "terminal/domain/json_number.h"

#include <optional>
#include <string>

namespace revodivi::domain {

/// The merchant's loyalty rule as the bootstrap maps it; JSON member order as
/// declared. A default rule is the empty rule: disabled, earning nothing.
struct LoyaltyRule {
    std::string currency;
    JsonNumber currencyMinorDigits = 0;
    bool enabled = false;
    /// Points per one major unit; a non-negative decimal.
    JsonNumber pointsPerCurrencyUnit = 0;
    JsonNumber minSpendMinor = 0;
    /// 0 means no maximum.
    JsonNumber maxPointsPerTransaction = 0;
    JsonNumber version = 0;
    /// None reads as 1; NaN (an unreadable multiplier) earns nothing inside the
    /// bonus window.
    std::optional<JsonNumber> bonusMultiplier;
    /// ISO 8601 calendar dates, YYYY-MM-DD.
    std::optional<std::string> bonusStartDate;
    std::optional<std::string> bonusEndDate;

    friend bool operator==(const LoyaltyRule&, const LoyaltyRule&) = default;
};

/// Absent optional members are left out; a NaN multiplier is written as null
/// and a null multiplier reads back as NaN, so an unreadable multiplier stays
/// unreadable through the cache.
void to_json(Json& json, const LoyaltyRule& rule);
void from_json(const Json& json, LoyaltyRule& rule);

} // namespace revodivi::domain
