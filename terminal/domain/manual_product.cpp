#include "terminal/domain/manual_product.h"

#include "terminal/domain/currency.h"
#include "terminal/domain/money_parse.h"
#include "terminal/domain/text.h"

namespace revodivi::domain {

std::optional<Product> buildManualProduct(std::string_view name, std::string_view priceText,
                                          std::optional<std::string_view> currency,
                                          const ManualItemFallbackNames& fallback,
                                          UuidSource& uuids) {
    // An unsupported currency gives none rather than a failure: building a
    // manual item never fails.
    if (!currency || !isSupportedCurrency(*currency)) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> price = parseMoney(priceText, *currency);
    if (!price || *price <= 0 || *price > kMaxManualPriceMinor) {
        return std::nullopt;
    }
    const std::string_view trimmed = trimWhiteSpace(name);
    if (utf16Length(trimmed) > kMaxManualNameLength) {
        return std::nullopt;
    }
    return Product{
        .id = "manual-" + newUuidV4(uuids),
        .barcode = std::nullopt,
        .name = trimmed.empty() ? fallback.name : std::string(trimmed),
        .nameAr = trimmed.empty() ? fallback.nameAr : std::string(trimmed),
        .priceMinor = static_cast<JsonNumber>(*price),
        .currency = std::string(*currency),
    };
}

} // namespace revodivi::domain
