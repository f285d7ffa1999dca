#include "terminal/domain/product.h"

#include <stdexcept>

namespace revodivi::domain {

void to_json(Json& json, const Product& product) {
    json = Json::object();
    json["id"] = product.id;
    json["barcode"] = product.barcode ? Json(*product.barcode) : Json(nullptr);
    json["name"] = product.name;
    json["nameAr"] = product.nameAr;
    json["priceMinor"] = numberToJson(product.priceMinor);
    json["currency"] = product.currency;
}

void from_json(const Json& json, Product& product) {
    requireObject(json, "Product");
    product.id = readText(json, "id");
    product.barcode = readOptionalText(json, "barcode");
    product.name = readText(json, "name");
    product.nameAr = readText(json, "nameAr");
    product.priceMinor = readNumber(json, "priceMinor");
    product.currency = readText(json, "currency");
}

void to_json(Json& json, const BasketLine& line) {
    json = Json::object();
    json["product"] = line.product;
    json["quantity"] = numberToJson(line.quantity);
}

void from_json(const Json& json, BasketLine& line) {
    requireObject(json, "BasketLine");
    const Json* product = findMember(json, "product");
    if (product == nullptr) {
        throw std::invalid_argument("BasketLine must hold a product");
    }
    line.product = product->get<Product>();
    line.quantity = readNumber(json, "quantity");
}

} // namespace revodivi::domain
