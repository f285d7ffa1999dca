#include "terminal/domain/bootstrap_data.h"

#include <stdexcept>

namespace revodivi::domain {

void to_json(Json& json, const Merchant& merchant) {
    json = Json::object();
    json["id"] = merchant.id;
    json["name"] = merchant.name;
    json["active"] = merchant.active;
    json["currency"] = merchant.currency;
}

void from_json(const Json& json, Merchant& merchant) {
    requireObject(json, "Merchant");
    merchant.id = readText(json, "id");
    merchant.name = readText(json, "name");
    const Json* active = findMember(json, "active");
    merchant.active = active == nullptr || *active != Json(false);
    merchant.currency = readText(json, "currency");
}

void to_json(Json& json, const BootstrapData& data) {
    json = Json::object();
    json["merchant"] = data.merchant;
    json["products"] = data.products;
    json["rule"] = data.rule;
}

void from_json(const Json& json, BootstrapData& data) {
    requireObject(json, "BootstrapData");
    const Json* merchant = findMember(json, "merchant");
    const Json* products = findMember(json, "products");
    const Json* rule = findMember(json, "rule");
    if (merchant == nullptr || rule == nullptr || products == nullptr || !products->is_array()) {
        throw std::invalid_argument("BootstrapData must hold a merchant, products and a rule");
    }
    data.merchant = merchant->get<Merchant>();
    data.products = products->get<std::vector<Product>>();
    data.rule = rule->get<LoyaltyRule>();
}

} // namespace revodivi::domain
