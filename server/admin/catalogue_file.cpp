#include "server/admin/catalogue_file.h"

#include "server/admin/values.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace revodivi::admin {

namespace {

constexpr std::size_t kMaximumBarcode = 64;
constexpr std::size_t kMaximumName = 200;

const std::array<ColumnSpec, 4> kColumns{{
    {"barcode", {"barcode", "ean", "gtin"}},
    {"name", {"name", "name_en", "english_name"}},
    {"name_ar", {"name_ar", "arabic_name", "name_arabic"}},
    {"price", {"price"}},
}};

std::string checkBarcode(std::string_view barcode) {
    if (barcode.empty())
        return "the barcode is empty";
    if (barcode.size() > kMaximumBarcode)
        return "barcode " + inQuotes(barcode) + " is longer than " +
               std::to_string(kMaximumBarcode) + " characters";
    for (const char character : barcode) {
        if (character <= ' ' || character > '~')
            return "barcode " + inQuotes(barcode) +
                   " holds a space or a character other than ASCII letters, digits and signs";
    }
    return {};
}

} // namespace

std::string checkName(std::string_view label, std::string_view text, bool required) {
    if (text.empty())
        return required ? std::string(label) + " is empty" : std::string();
    if (hasControlCharacter(text))
        return std::string(label) + " holds a control character (such as a line break)";
    if (codePoints(text) > kMaximumName)
        return std::string(label) + " is longer than " + std::to_string(kMaximumName) +
               " characters";
    return {};
}

CatalogueFile readCatalogue(std::string_view text, int minorDigits) {
    const CsvTable table(text, kColumns);
    CatalogueFile file{.errors = table.errors()};
    std::unordered_map<std::string, std::size_t> seen;
    for (const CsvRecord& row : table.rows()) {
        ProductRow product{.line = row.line,
                           .barcode = table.field(row, "barcode"),
                           .name = table.field(row, "name"),
                           .nameAr = table.field(row, "name_ar")};
        std::vector<std::string> problems{checkBarcode(product.barcode),
                                          checkName("the name", product.name, true),
                                          checkName("the Arabic name", product.nameAr, false)};
        if (auto price = parseAmount(table.field(row, "price"), minorDigits))
            product.priceMinor = *price;
        else
            problems.push_back("price " + price.error());
        if (!product.barcode.empty()) {
            const auto [earlier, fresh] = seen.emplace(product.barcode, row.line);
            if (!fresh)
                problems.push_back("barcode " + inQuotes(product.barcode) + " is on line " +
                                   std::to_string(earlier->second) + " already");
        }
        std::string joined;
        for (const std::string& problem : problems) {
            if (!problem.empty())
                joined += (joined.empty() ? "" : "; ") + problem;
        }
        if (joined.empty())
            file.products.push_back(std::move(product));
        else
            file.errors.push_back({row.line, std::move(joined)});
    }
    std::ranges::stable_sort(file.errors, {}, &LineError::line);
    return file;
}

} // namespace revodivi::admin
