#pragma once

#include "terminal/domain/json_fields.h"
#include "terminal/domain/loyalty_rule.h"
#include "terminal/domain/product.h"

#include <string>
#include <vector>

namespace revodivi::domain {

struct Merchant {
    std::string id;
    std::string name;
    /// False only when the merchant is paused.
    bool active = true;
    std::string currency;

    friend bool operator==(const Merchant&, const Merchant&) = default;
};

/// The merchant's catalogue and rule as the bootstrap gives them; what the
/// register keeps and caches.
struct BootstrapData {
    Merchant merchant;
    std::vector<Product> products;
    LoyaltyRule rule;

    friend bool operator==(const BootstrapData&, const BootstrapData&) = default;
};

void to_json(Json& json, const Merchant& merchant);
/// `active` is false only for the JSON value false.
void from_json(const Json& json, Merchant& merchant);

void to_json(Json& json, const BootstrapData& data);
/// Throws std::invalid_argument when a member record is not an object or
/// `products` is not an array.
void from_json(const Json& json, BootstrapData& data);

} // namespace revodivi::domain
