#pragma once

#include "server/admin/csv_table.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace revodivi::admin {

/// One product of a catalogue file.
struct ProductRow {
    std::size_t line = 0;
    std::string barcode;
    std::string name;
    std::string nameAr;
    std::int64_t priceMinor = 0;
};

/// A catalogue file read and checked: its products, or every bad line.
struct CatalogueFile {
    std::vector<ProductRow> products;
    std::vector<LineError> errors;
};

/// The header catalogue export writes and import reads first.
inline constexpr std::string_view kCatalogueHeader[] = {"barcode", "name", "name_ar", "price"};

/// Reads a catalogue CSV (columns barcode, name, name_ar or "Arabic name",
/// price) for a currency of `minorDigits` decimals. Each bad line is
/// reported with all its problems: wrong number of fields, an empty or
/// malformed barcode, an empty name, text with control characters or past
/// 200 characters, a price that is not an amount of the currency, a barcode
/// already on an earlier line, text that is not UTF-8.
[[nodiscard]] CatalogueFile readCatalogue(std::string_view text, int minorDigits);

/// Checks of a product's texts shared with the other imports: an empty
/// string when the text is fine.
[[nodiscard]] std::string checkName(std::string_view label, std::string_view text, bool required);

} // namespace revodivi::admin
