#pragma once

#include "terminal/domain/json_number.h"
#include "terminal/domain/product.h"

#include <cstddef>
#include <string_view>

namespace revodivi::domain {

inline constexpr std::size_t kMaxBasketLines = 100;
inline constexpr std::int64_t kMaxLineQuantity = 999;

/// One more of the product: its line's quantity rises by one (at most 999,
/// the stored product record kept), or a new line of 1 is appended while the
/// basket has fewer than 100 lines. A full basket comes back unchanged.
[[nodiscard]] Basket addProduct(const Basket& basket, const Product& product);

/// The line's quantity becomes the requested number truncated toward zero and
/// held between 0 and 999; 0 removes the line. An unknown id or a request that
/// is not a number (NaN) leaves the basket unchanged.
[[nodiscard]] Basket setLineQuantity(const Basket& basket, std::string_view productId,
                                     JsonNumber requested);

/// Drops every line of the product id.
[[nodiscard]] Basket removeLine(const Basket& basket, std::string_view productId);

/// The sum of priceMinor x quantity over the lines, unchecked: callers test the
/// result against their own limits. Exact whenever every price and quantity is
/// a safe integer.
[[nodiscard]] JsonNumber basketTotal(const Basket& basket);

} // namespace revodivi::domain
