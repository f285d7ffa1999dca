#include "terminal/state/offer_attempt.h"

#include "terminal/domain/currency.h"
#include "terminal/domain/offer_code.h"
#include "terminal/domain/text.h"
#include "terminal/state/stored_json.h"

#include <algorithm>
#include <stdexcept>

namespace revodivi::state {

namespace {

bool isValidRequest(const Json* request) {
    if (request == nullptr)
        return false;
    const Json* code = memberOf(*request, "p_offer_code");
    const Json* total = memberOf(*request, "p_total_minor");
    const Json* items = memberOf(*request, "p_items");
    const Json* confirmed = memberOf(*request, "p_cashier_confirmed");
    return code != nullptr && domain::isOfferCode(*code) && isSafeIntegerValue(total) &&
           total->get<double>() > 0 && isSafeIntegerValue(memberOf(*request, "p_eligible_minor")) &&
           isSafeIntegerValue(memberOf(*request, "p_free_item_minor")) && items != nullptr &&
           items->is_array() && items->size() <= kMaxOfferRequestItems && confirmed != nullptr &&
           confirmed->is_boolean();
}

} // namespace

void to_json(Json& json, const OfferAttempt& attempt) {
    json = Json::object();
    json["currency"] = attempt.currency;
    json["id"] = attempt.id;
    json["merchantId"] = attempt.merchantId;
    json["deviceId"] = attempt.deviceId;
    json["createdAt"] = attempt.createdAt;
    json["request"] = attempt.request;
}

void from_json(const Json& json, OfferAttempt& attempt) {
    if (!isValidOfferAttempt(json))
        throw std::invalid_argument("OfferAttempt is not a valid offer attempt");
    attempt.currency = json.at("currency").get<std::string>();
    attempt.id = json.at("id").get<std::string>();
    attempt.merchantId = json.at("merchantId").get<std::string>();
    attempt.deviceId = json.at("deviceId").get<std::string>();
    attempt.createdAt = json.at("createdAt").get<std::string>();
    attempt.request = json.at("request").get<domain::OfferRequest>();
}

bool isValidOfferAttempt(const Json& attempt) {
    const Json* currency = memberOf(attempt, "currency");
    const Json* id = memberOf(attempt, "id");
    return currency != nullptr && domain::isSupportedCurrency(*currency) && id != nullptr &&
           id->is_string() &&
           domain::utf16Length(id->get_ref<const std::string&>()) <= kMaxOfferAttemptIdLength &&
           isTextMember(attempt, "merchantId") && isTextMember(attempt, "deviceId") &&
           isTextMember(attempt, "createdAt") && isValidRequest(memberOf(attempt, "request"));
}

bool isValidAttemptsDocument(const Json& document) {
    return document.is_array() && document.size() <= kMaxOfferAttempts &&
           std::ranges::all_of(document, isValidOfferAttempt);
}

} // namespace revodivi::state
