#pragma once

#include "server/admin/command_line.h"
#include "server/admin/database.h"
#include "server/admin/failure.h"
#include "server/admin/merchant.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace revodivi::admin {

/// A merchant's loyalty rule (revodivi.loyalty_rules).
struct LoyaltyRule {
    bool enabled = true;
    std::string pointsPerUnit = "1";
    std::int64_t minSpendMinor = 0;
    /// Most points one sale earns; 0 for no limit.
    std::int64_t maxPoints = 0;
    bool bonusEnabled = false;
    std::string bonusMultiplier = "1";
    std::optional<std::string> bonusFrom; ///< YYYY-MM-DD, UTC day
    std::optional<std::string> bonusTo;
    int version = 0;
    std::string since;
};

/// What points buy at a merchant (revodivi.redemption_settings).
struct RedemptionTerms {
    bool enabled = true;
    /// `points` points are worth `valueMinor`.
    std::int64_t points = 0;
    std::int64_t valueMinor = 0;
    std::int64_t minMinor = 0;
    std::int64_t maxMinor = 0;
    int shareBps = 10000;
    /// Per customer and UTC day; 0 for no limit.
    std::int64_t dailyLimitMinor = 0;
};

[[nodiscard]] std::vector<OptionSpec> ruleOptions();
[[nodiscard]] std::vector<OptionSpec> redemptionOptions();

/// Whether any of the rule's (or the redemption's) options was given.
[[nodiscard]] bool hasRuleOptions(const ParsedOptions& options);
[[nodiscard]] bool hasRedemptionOptions(const ParsedOptions& options);

/// Changes `rule` as the options say; refuses bad values and a bonus
/// without a whole window (both days, the first not after the last).
[[nodiscard]] Outcome applyRuleOptions(const ParsedOptions& options, int minorDigits,
                                       LoyaltyRule& rule);
/// Changes `terms` as the options say; a merchant without terms needs
/// --redeem-points, --redeem-value and --redeem-max.
[[nodiscard]] Outcome applyRedemptionOptions(const ParsedOptions& options, int minorDigits,
                                             bool existing, RedemptionTerms& terms);

/// The merchant's rule, none when it has none; locked for the transaction
/// when `lock` is set.
[[nodiscard]] std::expected<std::optional<LoyaltyRule>, Failure>
loadRule(Database& db, const std::string& merchantId, bool lock);
/// Writes the rule; answers its version (a new one when anything changed).
[[nodiscard]] std::expected<int, Failure> saveRule(Database& db, const std::string& merchantId,
                                                   const LoyaltyRule& rule);

[[nodiscard]] std::expected<std::optional<RedemptionTerms>, Failure>
loadRedemption(Database& db, const std::string& merchantId, bool lock);
[[nodiscard]] Outcome saveRedemption(Database& db, const std::string& merchantId,
                                     const RedemptionTerms& terms);

/// One line of the rule's terms ("1.5 points per USD; ...").
[[nodiscard]] std::string describeRule(const LoyaltyRule& rule, const Merchant& merchant);
[[nodiscard]] std::string describeRedemption(const std::optional<RedemptionTerms>& terms,
                                             const Merchant& merchant);

} // namespace revodivi::admin
