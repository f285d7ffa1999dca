#pragma once

#include "terminal/domain/json_fields.h"
#include "terminal/domain/json_number.h"

#include <optional>
#include <string>
#include <vector>

namespace revodivi::domain {

/// The terminal's product record; JSON member order as declared.
struct Product {
    /// The backend's UUID for catalogue products; "manual-" and a UUID for
    /// manual items.
    std::string id;
    /// None for manual items.
    std::optional<std::string> barcode;
    std::string name;
    std::string nameAr;
    /// Unit price in minor units; a safe integer of at least 0 once checked.
    JsonNumber priceMinor = 0;
    std::string currency;

    friend bool operator==(const Product&, const Product&) = default;
};

struct BasketLine {
    Product product;
    /// 1 to 999 in a basket built by the basket rules.
    JsonNumber quantity = 1;

    friend bool operator==(const BasketLine&, const BasketLine&) = default;
};

/// At most 100 lines, one per product id, in the order first added.
using Basket = std::vector<BasketLine>;

void to_json(Json& json, const Product& product);
/// Lenient: wrong member types read as values the checks refuse. Throws
/// std::invalid_argument when the value is not an object.
void from_json(const Json& json, Product& product);

void to_json(Json& json, const BasketLine& line);
void from_json(const Json& json, BasketLine& line);

} // namespace revodivi::domain
