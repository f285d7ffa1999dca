#include "terminal/domain/loyalty_rule.h"

namespace revodivi::domain {

void to_json(Json& json, const LoyaltyRule& rule) {
    json = Json::object();
    json["currency"] = rule.currency;
    json["currencyMinorDigits"] = numberToJson(rule.currencyMinorDigits);
    json["enabled"] = rule.enabled;
    json["pointsPerCurrencyUnit"] = numberToJson(rule.pointsPerCurrencyUnit);
    json["minSpendMinor"] = numberToJson(rule.minSpendMinor);
    json["maxPointsPerTransaction"] = numberToJson(rule.maxPointsPerTransaction);
    json["version"] = numberToJson(rule.version);
    if (rule.bonusMultiplier) {
        json["bonusMultiplier"] = numberToJson(*rule.bonusMultiplier);
    }
    if (rule.bonusStartDate) {
        json["bonusStartDate"] = *rule.bonusStartDate;
    }
    if (rule.bonusEndDate) {
        json["bonusEndDate"] = *rule.bonusEndDate;
    }
}

void from_json(const Json& json, LoyaltyRule& rule) {
    requireObject(json, "LoyaltyRule");
    rule.currency = readText(json, "currency");
    rule.currencyMinorDigits = readNumber(json, "currencyMinorDigits");
    rule.enabled = readBool(json, "enabled");
    rule.pointsPerCurrencyUnit = readNumber(json, "pointsPerCurrencyUnit");
    rule.minSpendMinor = readNumber(json, "minSpendMinor");
    rule.maxPointsPerTransaction = readNumber(json, "maxPointsPerTransaction");
    rule.version = readNumber(json, "version");
    rule.bonusMultiplier.reset();
    if (const Json* multiplier = findMember(json, "bonusMultiplier")) {
        rule.bonusMultiplier = numberFromJson(*multiplier);
    }
    rule.bonusStartDate = readOptionalText(json, "bonusStartDate");
    rule.bonusEndDate = readOptionalText(json, "bonusEndDate");
}

} // namespace revodivi::domain
