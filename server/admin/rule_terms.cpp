#include "server/admin/rule_terms.h"

#include "server/admin/values.h"

#include <algorithm>

namespace revodivi::admin {

namespace {

constexpr std::int64_t kMaximumPointsCap = 2147483647;

const std::vector<std::string> kRuleNames{"loyalty",    "points-per-unit",  "min-spend",
                                          "max-points", "bonus-multiplier", "bonus-from",
                                          "bonus-to",   "no-bonus"};
const std::vector<std::string> kRedemptionNames{
    "redemption", "redeem-points", "redeem-value",      "redeem-min",
    "redeem-max", "redeem-share",  "redeem-daily-limit"};

/// Reads an on/off switch.
std::expected<bool, Failure> onOff(const std::string& name, const std::string& value) {
    if (value == "on" || value == "yes" || value == "true")
        return true;
    if (value == "off" || value == "no" || value == "false")
        return false;
    return refuse("--" + name + " " + inQuotes(value) + " is not on or off");
}

template <typename T>
std::expected<T, Failure> checked(const std::string& name, std::expected<T, std::string> value) {
    if (!value)
        return refuse("--" + name + " " + value.error());
    return *value;
}

std::string yesNo(bool value) {
    return value ? "on" : "off";
}

} // namespace

std::vector<OptionSpec> ruleOptions() {
    return {
        {"loyalty", "on|off", "whether sales earn points"},
        {"points-per-unit", "DECIMAL", "points per whole currency unit spent (such as 1.5)"},
        {"min-spend", "AMOUNT", "smallest sale total that earns points"},
        {"max-points", "N", "most points one sale earns; 0 for no limit"},
        {"bonus-multiplier", "DECIMAL", "points multiplier inside the bonus window (such as 2)"},
        {"bonus-from", "DATE", "first UTC day of the bonus window (YYYY-MM-DD)"},
        {"bonus-to", "DATE", "last UTC day of the bonus window"},
        {"no-bonus", "", "no bonus window"},
    };
}

std::vector<OptionSpec> redemptionOptions() {
    return {
        {"redemption", "on|off", "whether customers may pay with points"},
        {"redeem-points", "N", "with --redeem-value: N points are worth AMOUNT"},
        {"redeem-value", "AMOUNT", "what --redeem-points points are worth"},
        {"redeem-min", "AMOUNT", "smallest points discount of a sale"},
        {"redeem-max", "AMOUNT", "largest points discount of a sale"},
        {"redeem-share", "PERCENT", "largest share of a sale that points may pay (default 100)"},
        {"redeem-daily-limit", "AMOUNT",
         "largest points discount per customer and UTC day; 0 for no limit"},
    };
}

bool hasRuleOptions(const ParsedOptions& options) {
    return std::ranges::any_of(kRuleNames,
                               [&](const std::string& name) { return options.has(name); });
}

bool hasRedemptionOptions(const ParsedOptions& options) {
    return std::ranges::any_of(kRedemptionNames,
                               [&](const std::string& name) { return options.has(name); });
}

Outcome applyRuleOptions(const ParsedOptions& options, int minorDigits, LoyaltyRule& rule) {
    if (auto value = options.value("loyalty")) {
        auto enabled = onOff("loyalty", *value);
        if (!enabled)
            return std::unexpected(enabled.error());
        rule.enabled = *enabled;
    }
    if (auto value = options.value("points-per-unit")) {
        auto decimal = checked("points-per-unit", parseDecimal(*value));
        if (!decimal)
            return std::unexpected(decimal.error());
        rule.pointsPerUnit = *decimal;
    }
    if (auto value = options.value("min-spend")) {
        auto amount = checked("min-spend", parseAmount(*value, minorDigits));
        if (!amount)
            return std::unexpected(amount.error());
        rule.minSpendMinor = *amount;
    }
    if (auto value = options.value("max-points")) {
        auto points = checked("max-points", parseWhole(*value, 0, kMaximumPointsCap));
        if (!points)
            return std::unexpected(points.error());
        rule.maxPoints = *points;
    }
    const bool bonusGiven =
        options.has("bonus-multiplier") || options.has("bonus-from") || options.has("bonus-to");
    if (options.has("no-bonus")) {
        if (bonusGiven)
            return refuse("--no-bonus goes with no other --bonus option");
        rule.bonusEnabled = false;
        rule.bonusMultiplier = "1";
        rule.bonusFrom.reset();
        rule.bonusTo.reset();
        return {};
    }
    if (!bonusGiven)
        return {};
    if (auto value = options.value("bonus-multiplier")) {
        auto decimal = checked("bonus-multiplier", parseDecimal(*value));
        if (!decimal)
            return std::unexpected(decimal.error());
        rule.bonusMultiplier = *decimal;
    }
    for (const auto& [name, day] :
         {std::pair{"bonus-from", &rule.bonusFrom}, std::pair{"bonus-to", &rule.bonusTo}}) {
        if (auto value = options.value(name)) {
            auto date = checked(name, parseDate(*value));
            if (!date)
                return std::unexpected(date.error());
            *day = *date;
        }
    }
    if (!rule.bonusFrom || !rule.bonusTo)
        return refuse("a bonus needs its window: --bonus-from and --bonus-to");
    if (*rule.bonusFrom > *rule.bonusTo)
        return refuse("the bonus window ends (" + *rule.bonusTo + ") before it starts (" +
                      *rule.bonusFrom + ")");
    rule.bonusEnabled = true;
    return {};
}

Outcome applyRedemptionOptions(const ParsedOptions& options, int minorDigits, bool existing,
                               RedemptionTerms& terms) {
    if (!existing) {
        for (const char* required : {"redeem-points", "redeem-value", "redeem-max"}) {
            if (!options.has(required))
                return refuse(std::string("terms of redemption need --") + required +
                              " (and --redeem-points, --redeem-value, --redeem-max)");
        }
    }
    if (auto value = options.value("redemption")) {
        auto enabled = onOff("redemption", *value);
        if (!enabled)
            return std::unexpected(enabled.error());
        terms.enabled = *enabled;
    }
    if (auto value = options.value("redeem-points")) {
        auto points = checked("redeem-points", parseWhole(*value, 1, kSafeInteger));
        if (!points)
            return std::unexpected(points.error());
        terms.points = *points;
    }
    const std::pair<const char*, std::int64_t*> amounts[] = {
        {"redeem-value", &terms.valueMinor},
        {"redeem-min", &terms.minMinor},
        {"redeem-max", &terms.maxMinor},
        {"redeem-daily-limit", &terms.dailyLimitMinor}};
    for (const auto& [name, target] : amounts) {
        if (auto value = options.value(name)) {
            auto amount = checked(name, parseAmount(*value, minorDigits));
            if (!amount)
                return std::unexpected(amount.error());
            *target = *amount;
        }
    }
    if (auto value = options.value("redeem-share")) {
        auto share = checked("redeem-share", parsePercent(*value));
        if (!share)
            return std::unexpected(share.error());
        terms.shareBps = *share;
    }
    if (terms.valueMinor < 1)
        return refuse("--redeem-value must be above 0");
    if (terms.minMinor > terms.maxMinor)
        return refuse("--redeem-min " + formatAmount(terms.minMinor, minorDigits) +
                      " is above --redeem-max " + formatAmount(terms.maxMinor, minorDigits));
    return {};
}

std::expected<std::optional<LoyaltyRule>, Failure>
loadRule(Database& db, const std::string& merchantId, bool lock) {
    auto rows = db.query(
        std::string("SELECT enabled, trim_scale(points_per_currency_unit)::text, "
                    "min_spend_minor, max_points_per_transaction, bonus_enabled, "
                    "trim_scale(bonus_multiplier)::text, to_char(bonus_start_date, 'YYYY-MM-DD'), "
                    "to_char(bonus_end_date, 'YYYY-MM-DD'), version, "
                    "to_char(updated_at, 'YYYY-MM-DD HH24:MI:SS') "
                    "FROM revodivi.loyalty_rules WHERE merchant_id = $1::uuid") +
            (lock ? " FOR UPDATE" : ""),
        {merchantId});
    if (!rows)
        return std::unexpected(rows.error());
    if (rows->empty())
        return std::nullopt;
    LoyaltyRule rule{.enabled = rows->flag(0, 0),
                     .pointsPerUnit = rows->text(0, 1),
                     .minSpendMinor = rows->number(0, 2),
                     .maxPoints = rows->number(0, 3),
                     .bonusEnabled = rows->flag(0, 4),
                     .bonusMultiplier = rows->text(0, 5),
                     .version = static_cast<int>(rows->number(0, 8)),
                     .since = rows->text(0, 9)};
    if (!rows->isNull(0, 6))
        rule.bonusFrom = rows->text(0, 6);
    if (!rows->isNull(0, 7))
        rule.bonusTo = rows->text(0, 7);
    return rule;
}

std::expected<int, Failure> saveRule(Database& db, const std::string& merchantId,
                                     const LoyaltyRule& rule) {
    // An update that changes nothing keeps the version (the version trigger
    // compares the rows).
    auto rows = db.query(
        "INSERT INTO revodivi.loyalty_rules (merchant_id, enabled, points_per_currency_unit, "
        "min_spend_minor, max_points_per_transaction, bonus_enabled, bonus_multiplier, "
        "bonus_start_date, bonus_end_date) "
        "VALUES ($1::uuid, $2::boolean, $3::numeric, $4::bigint, $5::bigint, $6::boolean, "
        "$7::numeric, $8::date, $9::date) "
        "ON CONFLICT (merchant_id) DO UPDATE SET enabled = EXCLUDED.enabled, "
        "points_per_currency_unit = EXCLUDED.points_per_currency_unit, "
        "min_spend_minor = EXCLUDED.min_spend_minor, "
        "max_points_per_transaction = EXCLUDED.max_points_per_transaction, "
        "bonus_enabled = EXCLUDED.bonus_enabled, bonus_multiplier = EXCLUDED.bonus_multiplier, "
        "bonus_start_date = EXCLUDED.bonus_start_date, bonus_end_date = EXCLUDED.bonus_end_date "
        "RETURNING version",
        {merchantId, rule.enabled ? "true" : "false", rule.pointsPerUnit,
         std::to_string(rule.minSpendMinor), std::to_string(rule.maxPoints),
         rule.bonusEnabled ? "true" : "false", rule.bonusMultiplier, rule.bonusFrom, rule.bonusTo});
    if (!rows)
        return std::unexpected(rows.error());
    return static_cast<int>(rows->number(0, 0));
}

std::expected<std::optional<RedemptionTerms>, Failure>
loadRedemption(Database& db, const std::string& merchantId, bool lock) {
    auto rows =
        db.query(std::string("SELECT enabled, redemption_points, redemption_value_minor, "
                             "min_redeem_minor, max_redeem_minor, max_transaction_share_bps, "
                             "daily_limit_minor FROM revodivi.redemption_settings "
                             "WHERE merchant_id = $1::uuid") +
                     (lock ? " FOR UPDATE" : ""),
                 {merchantId});
    if (!rows)
        return std::unexpected(rows.error());
    if (rows->empty())
        return std::nullopt;
    return RedemptionTerms{.enabled = rows->flag(0, 0),
                           .points = rows->number(0, 1),
                           .valueMinor = rows->number(0, 2),
                           .minMinor = rows->number(0, 3),
                           .maxMinor = rows->number(0, 4),
                           .shareBps = static_cast<int>(rows->number(0, 5)),
                           .dailyLimitMinor = rows->number(0, 6)};
}

Outcome saveRedemption(Database& db, const std::string& merchantId, const RedemptionTerms& terms) {
    auto rows = db.query(
        "INSERT INTO revodivi.redemption_settings (merchant_id, enabled, redemption_points, "
        "redemption_value_minor, min_redeem_minor, max_redeem_minor, max_transaction_share_bps, "
        "daily_limit_minor) VALUES ($1::uuid, $2::boolean, $3::bigint, $4::bigint, $5::bigint, "
        "$6::bigint, $7::integer, $8::bigint) "
        "ON CONFLICT (merchant_id) DO UPDATE SET enabled = EXCLUDED.enabled, "
        "redemption_points = EXCLUDED.redemption_points, "
        "redemption_value_minor = EXCLUDED.redemption_value_minor, "
        "min_redeem_minor = EXCLUDED.min_redeem_minor, "
        "max_redeem_minor = EXCLUDED.max_redeem_minor, "
        "max_transaction_share_bps = EXCLUDED.max_transaction_share_bps, "
        "daily_limit_minor = EXCLUDED.daily_limit_minor",
        {merchantId, terms.enabled ? "true" : "false", std::to_string(terms.points),
         std::to_string(terms.valueMinor), std::to_string(terms.minMinor),
         std::to_string(terms.maxMinor), std::to_string(terms.shareBps),
         std::to_string(terms.dailyLimitMinor)});
    if (!rows)
        return std::unexpected(rows.error());
    return {};
}

std::string describeRule(const LoyaltyRule& rule, const Merchant& merchant) {
    std::string text = "earning " + yesNo(rule.enabled) + "; " + rule.pointsPerUnit +
                       " points per " + merchant.currency + "; sales from " +
                       merchant.money(rule.minSpendMinor) + "; ";
    text += rule.maxPoints > 0 ? "at most " + std::to_string(rule.maxPoints) + " points a sale"
                               : "no limit a sale";
    if (rule.bonusEnabled && rule.bonusFrom && rule.bonusTo)
        text += "; bonus x" + rule.bonusMultiplier + " from " + *rule.bonusFrom + " to " +
                *rule.bonusTo + " (UTC days)";
    else
        text += "; no bonus";
    return text;
}

std::string describeRedemption(const std::optional<RedemptionTerms>& terms,
                               const Merchant& merchant) {
    if (!terms)
        return "off (no terms)";
    std::string text = yesNo(terms->enabled) + "; " + std::to_string(terms->points) +
                       " points are worth " + merchant.money(terms->valueMinor) + "; " +
                       merchant.money(terms->minMinor) + " to " + merchant.money(terms->maxMinor) +
                       " a sale, at most " + formatPercent(terms->shareBps) + "% of it; ";
    text += terms->dailyLimitMinor > 0
                ? "at most " + merchant.money(terms->dailyLimitMinor) + " per customer a day"
                : "no daily limit";
    return text;
}

} // namespace revodivi::admin
