#include "terminal/domain/offer_details.h"

namespace revodivi::domain {

namespace {

void putOptionalNumber(Json& json, const char* key, const std::optional<JsonNumber>& value) {
    if (value) {
        json[key] = numberToJson(*value);
    }
}

} // namespace

void to_json(Json& json, const OfferCustomer& customer) {
    json = Json::object();
    json["id"] = customer.id;
    json["name"] = customer.name;
    json["masked_phone"] = customer.masked_phone;
}

void from_json(const Json& json, OfferCustomer& customer) {
    requireObject(json, "OfferCustomer");
    customer.id = readText(json, "id");
    customer.name = readText(json, "name");
    customer.masked_phone = readText(json, "masked_phone");
}

void to_json(Json& json, const OfferTerms& terms) {
    json = Json::object();
    json["kind"] = terms.kind;
    json["validation_mode"] = terms.validation_mode;
    json["product_id"] = terms.product_id;
    putOptionalNumber(json, "percentage_bps", terms.percentage_bps);
    putOptionalNumber(json, "amount_minor", terms.amount_minor);
    putOptionalNumber(json, "minimum_spend_minor", terms.minimum_spend_minor);
    putOptionalNumber(json, "maximum_discount_minor", terms.maximum_discount_minor);
    json["qualifying_item_label"] = terms.qualifying_item_label;
}

void from_json(const Json& json, OfferTerms& terms) {
    requireObject(json, "OfferTerms");
    terms.kind = readText(json, "kind");
    terms.validation_mode = readText(json, "validation_mode");
    terms.product_id = readText(json, "product_id");
    terms.percentage_bps = readOptionalNumber(json, "percentage_bps");
    terms.amount_minor = readOptionalNumber(json, "amount_minor");
    terms.minimum_spend_minor = readOptionalNumber(json, "minimum_spend_minor");
    terms.maximum_discount_minor = readOptionalNumber(json, "maximum_discount_minor");
    terms.qualifying_item_label = readText(json, "qualifying_item_label");
}

void to_json(Json& json, const OfferDetails& details) {
    json = Json::object();
    json["currency"] = details.currency;
    json["customer"] = details.customer ? Json(*details.customer) : Json(nullptr);
    json["title"] = details.title;
    json["description"] = details.description;
    json["terms"] = details.terms;
}

void from_json(const Json& json, OfferDetails& details) {
    requireObject(json, "OfferDetails");
    details.currency = readText(json, "currency");
    details.customer.reset();
    if (const Json* customer = findMember(json, "customer");
        customer != nullptr && customer->is_object()) {
        details.customer = customer->get<OfferCustomer>();
    }
    details.title = readText(json, "title");
    details.description = readText(json, "description");
    const Json* terms = findMember(json, "terms");
    details.terms =
        terms != nullptr && terms->is_object() ? terms->get<OfferTerms>() : OfferTerms{};
}

} // namespace revodivi::domain
