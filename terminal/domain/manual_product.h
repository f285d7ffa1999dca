#pragma once

#include "terminal/domain/product.h"
#include "terminal/domain/uuid.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace revodivi::domain {

inline constexpr std::int64_t kMaxManualPriceMinor = 99999999;
/// UTF-16 code units, after trimming.
inline constexpr std::size_t kMaxManualNameLength = 160;

/// The names a manual item takes when the cashier typed none.
struct ManualItemFallbackNames {
    std::string name;
    std::string nameAr;
};

/// A manual item priced from the cashier's text: none without a supported
/// currency, for text parseMoney refuses, for a price of 0 or above
/// kMaxManualPriceMinor, or for a name longer than kMaxManualNameLength after
/// trimming. The id is "manual-" and a new version-4 UUID from the source.
[[nodiscard]] std::optional<Product> buildManualProduct(std::string_view name,
                                                        std::string_view priceText,
                                                        std::optional<std::string_view> currency,
                                                        const ManualItemFallbackNames& fallback,
                                                        UuidSource& uuids);

} // namespace revodivi::domain
