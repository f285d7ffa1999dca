#include "terminal/domain/basket.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <cmath>

namespace revodivi::domain {

namespace {

auto hasProductId(std::string_view productId) {
    return [productId](const BasketLine& line) { return line.product.id == productId; };
}

} // namespace

Basket addProduct(const Basket& basket, const Product& product) {
    Basket next = basket;
    const auto existing = std::ranges::find_if(next, hasProductId(product.id));
    if (existing != next.end()) {
        existing->quantity =
            std::min(existing->quantity + 1, static_cast<JsonNumber>(kMaxLineQuantity));
        return next;
    }
    if (next.size() >= kMaxBasketLines) {
        return next;
    }
    next.push_back(BasketLine{product, 1});
    return next;
}

Basket setLineQuantity(const Basket& basket, std::string_view productId, JsonNumber requested) {
    // A NaN request would otherwise pass both bounds and land in the basket.
    if (std::isnan(requested)) {
        return basket;
    }
    const JsonNumber quantity =
        std::clamp(std::trunc(requested), 0.0, static_cast<JsonNumber>(kMaxLineQuantity));
    if (quantity == 0) {
        return removeLine(basket, productId);
    }
    Basket next = basket;
    for (BasketLine& line : next) {
        if (line.product.id == productId) {
            line.quantity = quantity;
        }
    }
    return next;
}

Basket removeLine(const Basket& basket, std::string_view productId) {
    Basket next = basket;
    std::erase_if(next, hasProductId(productId));
    return next;
}

JsonNumber basketTotal(const Basket& basket) {
    using boost::multiprecision::cpp_int;
    const bool exact = std::ranges::all_of(basket, [](const BasketLine& line) {
        return isSafeInteger(line.product.priceMinor) && isSafeInteger(line.quantity);
    });
    if (!exact) {
        // Some factor is not an integer: the plain double sum, which the
        // caller's safe-integer test then judges.
        JsonNumber total = 0;
        for (const BasketLine& line : basket) {
            total += line.product.priceMinor * line.quantity;
        }
        return total;
    }
    cpp_int total = 0;
    for (const BasketLine& line : basket) {
        total += cpp_int(*toSafeInteger(line.product.priceMinor)) * *toSafeInteger(line.quantity);
    }
    return total.convert_to<JsonNumber>();
}

} // namespace revodivi::domain
