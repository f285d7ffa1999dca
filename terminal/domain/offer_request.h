#pragma once

#include "terminal/domain/json_fields.h"
#include "terminal/domain/offer_details.h"
#include "terminal/domain/product.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace revodivi::domain {

/// Largest basket total an offer or a checkout accepts, in minor units.
inline constexpr std::int64_t kMaxOfferTotalMinor = 99999999;

struct OfferRequestItem {
    std::string product_id;
    std::int64_t quantity = 0;
    std::int64_t unit_price_minor = 0;

    friend bool operator==(const OfferRequestItem&, const OfferRequestItem&) = default;
};

/// An offer confirmation request; the members are the procedure parameters,
/// written to JSON in this order.
struct OfferRequest {
    std::string p_offer_code;
    std::int64_t p_total_minor = 0;
    std::int64_t p_eligible_minor = 0;
    std::int64_t p_free_item_minor = 0;
    bool p_cashier_confirmed = true;
    /// The catalogue lines of the basket, in basket order.
    std::vector<OfferRequestItem> p_items;

    friend bool operator==(const OfferRequest&, const OfferRequest&) = default;
};

void to_json(Json& json, const OfferRequestItem& item);
/// Strict: throws std::invalid_argument unless every number is a safe integer.
void from_json(const Json& json, OfferRequestItem& item);
void to_json(Json& json, const OfferRequest& request);
/// Strict, as the request is replayed exactly as it was built.
void from_json(const Json& json, OfferRequest& request);

/// True for a product id in UUID form (8-4-4-4-12 hexadecimal digits, either
/// case, any version): a catalogue item, unlike "manual-" items.
[[nodiscard]] bool isCatalogueItemId(std::string_view productId) noexcept;

/// True when the offer is tied to the catalogue and some basket line is not a
/// catalogue item; false without details.
[[nodiscard]] bool requiresCatalogueItems(const Basket& basket,
                                          const std::optional<OfferDetails>& details);

/// The cashier's choices for an offer of the "cashier" validation mode.
struct OfferCashierInput {
    /// Only part of the purchase qualifies; the eligible text then states it.
    bool partOnly = false;
    std::string_view eligibleText;
    /// The free item's price, for a "bogo" offer.
    std::string_view freeItemText;
};

/// The confirmation request for the offer code and basket, or none when the
/// code, currencies, basket, amounts or catalogue lines do not allow one.
[[nodiscard]] std::optional<OfferRequest>
buildOfferRequest(std::string_view offerCode, const Basket& basket, const OfferDetails& details,
                  std::string_view storeCurrency, const OfferCashierInput& cashier);

} // namespace revodivi::domain
