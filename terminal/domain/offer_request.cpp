#include "terminal/domain/offer_request.h"

#include "terminal/domain/basket.h"
#include "terminal/domain/currency.h"
#include "terminal/domain/money_parse.h"
#include "terminal/domain/offer_code.h"
#include "terminal/domain/text.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace revodivi::domain {

namespace {

std::int64_t requireSafeInteger(const Json& json, std::string_view key) {
    const std::optional<std::int64_t> value = toSafeInteger(readNumber(json, key));
    if (!value) {
        throw std::invalid_argument("Offer request member " + std::string(key) +
                                    " must be a safe integer");
    }
    return *value;
}

// The line's amount when the line is usable for an offer: the store
// currency, a safe quantity of at least 1 and a safe price of at least 0.
// Products of two safe integers can pass 2^63, so the amount saturates.
std::optional<std::int64_t> lineAmount(const BasketLine& line, std::string_view storeCurrency) {
    const std::optional<std::int64_t> quantity = toSafeInteger(line.quantity);
    const std::optional<std::int64_t> price = toSafeInteger(line.product.priceMinor);
    if (line.product.currency != storeCurrency || !quantity || *quantity < 1 || !price ||
        *price < 0) {
        return std::nullopt;
    }
    std::int64_t amount = 0;
    if (__builtin_mul_overflow(*price, *quantity, &amount)) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return amount;
}

std::int64_t saturatingAdd(std::int64_t left, std::int64_t right) {
    std::int64_t sum = 0;
    return __builtin_add_overflow(left, right, &sum) ? std::numeric_limits<std::int64_t>::max()
                                                     : sum;
}

} // namespace

void to_json(Json& json, const OfferRequestItem& item) {
    json = Json::object();
    json["product_id"] = item.product_id;
    json["quantity"] = item.quantity;
    json["unit_price_minor"] = item.unit_price_minor;
}

void from_json(const Json& json, OfferRequestItem& item) {
    requireObject(json, "OfferRequestItem");
    item.product_id = readText(json, "product_id");
    item.quantity = requireSafeInteger(json, "quantity");
    item.unit_price_minor = requireSafeInteger(json, "unit_price_minor");
}

void to_json(Json& json, const OfferRequest& request) {
    json = Json::object();
    json["p_offer_code"] = request.p_offer_code;
    json["p_total_minor"] = request.p_total_minor;
    json["p_eligible_minor"] = request.p_eligible_minor;
    json["p_free_item_minor"] = request.p_free_item_minor;
    json["p_cashier_confirmed"] = request.p_cashier_confirmed;
    json["p_items"] = request.p_items;
}

void from_json(const Json& json, OfferRequest& request) {
    requireObject(json, "OfferRequest");
    const Json* confirmed = findMember(json, "p_cashier_confirmed");
    const Json* items = findMember(json, "p_items");
    if (confirmed == nullptr || !confirmed->is_boolean() || items == nullptr ||
        !items->is_array()) {
        throw std::invalid_argument("Offer request must hold p_cashier_confirmed and p_items");
    }
    request.p_offer_code = readText(json, "p_offer_code");
    request.p_total_minor = requireSafeInteger(json, "p_total_minor");
    request.p_eligible_minor = requireSafeInteger(json, "p_eligible_minor");
    request.p_free_item_minor = requireSafeInteger(json, "p_free_item_minor");
    request.p_cashier_confirmed = confirmed->get<bool>();
    request.p_items = items->get<std::vector<OfferRequestItem>>();
}

bool isCatalogueItemId(std::string_view productId) noexcept {
    if (productId.size() != 36) {
        return false;
    }
    for (std::size_t index = 0; index < productId.size(); ++index) {
        const bool dashPlace = index == 8 || index == 13 || index == 18 || index == 23;
        if (dashPlace ? productId[index] != '-' : !isAsciiHexDigit(productId[index])) {
            return false;
        }
    }
    return true;
}

bool requiresCatalogueItems(const Basket& basket, const std::optional<OfferDetails>& details) {
    return details && details->terms.validation_mode == "catalog" &&
           std::ranges::any_of(
               basket, [](const BasketLine& line) { return !isCatalogueItemId(line.product.id); });
}

std::optional<OfferRequest> buildOfferRequest(std::string_view offerCode, const Basket& basket,
                                              const OfferDetails& details,
                                              std::string_view storeCurrency,
                                              const OfferCashierInput& cashier) {
    // An unsupported store currency gives none: reading the cashier's
    // amounts in it would otherwise fail.
    if (!isOfferCode(offerCode) || !isSupportedCurrency(storeCurrency) ||
        details.currency != storeCurrency || basket.empty() || basket.size() > kMaxBasketLines) {
        return std::nullopt;
    }
    std::int64_t total = 0;
    for (const BasketLine& line : basket) {
        const std::optional<std::int64_t> amount = lineAmount(line, storeCurrency);
        if (!amount) {
            return std::nullopt;
        }
        total = saturatingAdd(total, *amount);
    }
    if (total <= 0 || total > kMaxOfferTotalMinor) {
        return std::nullopt;
    }
    if (requiresCatalogueItems(basket, details)) {
        return std::nullopt;
    }

    const OfferTerms& terms = details.terms;
    const bool catalogMode = terms.validation_mode == "catalog";
    const auto matches = [&terms](const BasketLine& line) {
        return line.product.id == terms.product_id;
    };

    std::optional<std::int64_t> eligible;
    if (catalogMode) {
        // Every line passed lineAmount above and the total is small, so these
        // amounts are small too.
        std::int64_t sum = 0;
        for (const BasketLine& line : basket) {
            if (matches(line)) {
                sum += *lineAmount(line, storeCurrency);
            }
        }
        eligible = sum;
    } else if (cashier.partOnly) {
        eligible = parseMoney(cashier.eligibleText, storeCurrency);
    } else {
        eligible = total;
    }

    const bool bogo = terms.kind == "bogo";
    std::optional<std::int64_t> freeItem = 0;
    if (bogo && catalogMode) {
        const auto first = std::ranges::find_if(basket, matches);
        freeItem = first == basket.end() ? 0 : *toSafeInteger(first->product.priceMinor);
    } else if (bogo) {
        freeItem = parseMoney(cashier.freeItemText, storeCurrency);
    }

    if (!eligible || *eligible <= 0 || *eligible > total || !freeItem || *freeItem < 0 ||
        *freeItem > total || (bogo && *freeItem == 0)) {
        return std::nullopt;
    }

    OfferRequest request{
        .p_offer_code = normalizeOfferCode(offerCode),
        .p_total_minor = total,
        .p_eligible_minor = *eligible,
        .p_free_item_minor = *freeItem,
        .p_cashier_confirmed = true,
        .p_items = {},
    };
    for (const BasketLine& line : basket) {
        if (isCatalogueItemId(line.product.id)) {
            request.p_items.push_back(OfferRequestItem{
                .product_id = line.product.id,
                .quantity = *toSafeInteger(line.quantity),
                .unit_price_minor = *toSafeInteger(line.product.priceMinor),
            });
        }
    }
    return request;
}

} // namespace revodivi::domain
