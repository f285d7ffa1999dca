#include "terminal/domain/customer.h"

namespace revodivi::domain {

void to_json(Json& json, const PendingRedemption& redemption) {
    json = Json::object();
    json["id"] = redemption.id;
    json["currency"] = redemption.currency;
    json["dollar_value"] = numberToJson(redemption.dollar_value);
    json["points"] = numberToJson(redemption.points);
    json["expires_at"] = redemption.expires_at;
}

void from_json(const Json& json, PendingRedemption& redemption) {
    requireObject(json, "PendingRedemption");
    redemption.id = readText(json, "id");
    redemption.currency = readText(json, "currency");
    redemption.dollar_value = readNumber(json, "dollar_value");
    redemption.points = readNumber(json, "points");
    redemption.expires_at = readText(json, "expires_at");
}

void to_json(Json& json, const Customer& customer) {
    json = Json::object();
    json["id"] = customer.id;
    json["code"] = customer.code;
    json["name"] = customer.name;
    json["maskedPhone"] = customer.maskedPhone;
    json["balance"] = numberToJson(customer.balance);
    json["currency"] = customer.currency;
    json["redemptionPoints"] = numberToJson(customer.redemptionPoints);
    json["redemptionValue"] = numberToJson(customer.redemptionValue);
    json["minRedeem"] = numberToJson(customer.minRedeem);
    json["maxRedeem"] = numberToJson(customer.maxRedeem);
    json["pendingRedemption"] =
        customer.pendingRedemption ? Json(*customer.pendingRedemption) : Json(nullptr);
}

void from_json(const Json& json, Customer& customer) {
    requireObject(json, "Customer");
    customer.id = readText(json, "id");
    customer.code = readText(json, "code");
    customer.name = readText(json, "name");
    customer.maskedPhone = readText(json, "maskedPhone");
    customer.balance = readNumber(json, "balance");
    customer.currency = readText(json, "currency");
    customer.redemptionPoints = readNumber(json, "redemptionPoints");
    customer.redemptionValue = readNumber(json, "redemptionValue");
    customer.minRedeem = readNumber(json, "minRedeem");
    customer.maxRedeem = readNumber(json, "maxRedeem");
    customer.pendingRedemption.reset();
    if (const Json* pending = findMember(json, "pendingRedemption");
        pending != nullptr && !pending->is_null()) {
        customer.pendingRedemption = pending->get<PendingRedemption>();
    }
}

} // namespace revodivi::domain
