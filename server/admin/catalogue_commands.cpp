#include "server/admin/catalogue_commands.h"

#include "server/admin/catalogue_file.h"
#include "server/admin/csv.h"
#include "server/admin/input_file.h"
#include "server/admin/values.h"

#include <nlohmann/json.hpp>

#include <array>
#include <fstream>

namespace revodivi::admin {

namespace {

Outcome importCatalogue(Session& session) {
    const std::string path = session.options.positionals().front();
    const Merchant& merchant = session.shop();
    auto text = readInputFile(path);
    if (!text)
        return std::unexpected(text.error());
    const CatalogueFile file = readCatalogue(*text, merchant.minorDigits);
    if (!file.errors.empty())
        return std::unexpected(badLines(path, file.errors));

    nlohmann::json products = nlohmann::json::array();
    nlohmann::json barcodes = nlohmann::json::array();
    for (const ProductRow& product : file.products) {
        products.push_back({{"barcode", product.barcode},
                            {"name", product.name},
                            {"name_ar", product.nameAr},
                            {"price_minor", product.priceMinor}});
        barcodes.push_back(product.barcode);
    }
    const bool dryRun = session.options.has("dry-run");
    const bool withdrawMissing = session.options.has("withdraw-missing");
    long long added = 0;
    long long changed = 0;
    long long withdrawn = 0;
    Database& db = session.db;
    Outcome outcome = db.transaction(
        [&]() -> Outcome {
            // Rows that would not change are left alone, so a second import of
            // the same file writes nothing.
            auto counts = db.query(
                "WITH input AS (SELECT * FROM jsonb_to_recordset($2::jsonb) "
                "  AS r(barcode text, name text, name_ar text, price_minor bigint)), "
                "written AS (INSERT INTO revodivi.products AS p "
                "  (merchant_id, barcode, name, name_ar, price_minor) "
                "  SELECT $1::uuid, barcode, name, name_ar, price_minor FROM input "
                "  ON CONFLICT (merchant_id, barcode) DO UPDATE SET name = EXCLUDED.name, "
                "    name_ar = EXCLUDED.name_ar, price_minor = EXCLUDED.price_minor, active = true "
                "  WHERE (p.name, p.name_ar, p.price_minor, p.active) IS DISTINCT FROM "
                "    (EXCLUDED.name, EXCLUDED.name_ar, EXCLUDED.price_minor, true) "
                "  RETURNING (xmax = 0) AS inserted) "
                "SELECT count(*) FILTER (WHERE inserted), count(*) FILTER (WHERE NOT inserted) "
                "FROM written",
                {merchant.id, products.dump()});
            if (!counts)
                return std::unexpected(counts.error());
            added = counts->number(0, 0);
            changed = counts->number(0, 1);
            if (withdrawMissing) {
                auto gone = db.query(
                    "WITH listed AS (SELECT jsonb_array_elements_text($2::jsonb) AS barcode), "
                    "withdrawn AS (UPDATE revodivi.products p SET active = false "
                    "  WHERE p.merchant_id = $1::uuid AND p.active "
                    "    AND NOT EXISTS (SELECT 1 FROM listed l WHERE l.barcode = p.barcode) "
                    "  RETURNING 1) "
                    "SELECT count(*) FROM withdrawn",
                    {merchant.id, barcodes.dump()});
                if (!gone)
                    return std::unexpected(gone.error());
                withdrawn = gone->number(0, 0);
            }
            return {};
        },
        !dryRun);
    if (!outcome)
        return outcome;
    const auto total = static_cast<long long>(file.products.size());
    session.out << path << ": " << total << (total == 1 ? " product" : " products") << "; " << added
                << " added, " << changed << " changed, " << total - added - changed << " unchanged";
    if (withdrawMissing)
        session.out << ", " << withdrawn << " withdrawn";
    session.out << '\n';
    if (dryRun)
        session.out << "dry run: nothing was written\n";
    return {};
}

Outcome exportCatalogue(Session& session) {
    const Merchant& merchant = session.shop();
    auto rows = session.db.query("SELECT barcode, name, name_ar, price_minor "
                                 "FROM revodivi.products "
                                 "WHERE merchant_id = $1::uuid AND active ORDER BY barcode",
                                 {merchant.id});
    if (!rows)
        return std::unexpected(rows.error());
    std::string csv =
        csvLine(std::vector<std::string>(std::begin(kCatalogueHeader), std::end(kCatalogueHeader)));
    for (std::size_t row = 0; row < rows->size(); ++row) {
        const std::array<std::string, 4> fields{
            rows->text(row, 0), rows->text(row, 1), rows->text(row, 2),
            formatAmount(rows->number(row, 3), merchant.minorDigits)};
        csv += csvLine(fields);
    }
    const auto output = session.options.value("output");
    if (!output) {
        session.out << csv;
        return {};
    }
    std::ofstream file(*output, std::ios::binary | std::ios::trunc);
    file << csv;
    file.close();
    if (!file)
        return refuse(*output + " cannot be written");
    session.out << rows->size() << " products written to " << *output << '\n';
    return {};
}

} // namespace

std::vector<Verb> catalogueVerbs() {
    return {
        {.noun = "catalogue",
         .name = "import",
         .summary = "Add and update products from a CSV file",
         .details = "The file's first line names its columns: barcode, name, name_ar (or\n"
                    "\"Arabic name\"), price (a decimal of the merchant's currency, such as\n"
                    "12.50). Fields may be quoted (RFC 4180); text is UTF-8. Products are\n"
                    "matched by barcode: new ones are added, changed ones updated, the same\n"
                    "ones left alone, so importing a file twice changes nothing. Any bad line\n"
                    "is reported with its number and nothing is written.",
         .options = {{"dry-run", "", "check the file and count the changes; write nothing"},
                     {"withdraw-missing", "",
                      "take products the file does not list off sale (kept for history)"}},
         .positionals = {{"FILE", "the CSV file"}},
         .run = importCatalogue},
        {.noun = "catalogue",
         .name = "export",
         .summary = "Write the products on sale as CSV (the import's columns)",
         .options = {{"output", "FILE", "write to FILE instead of standard output"}},
         .run = exportCatalogue},
    };
}

} // namespace revodivi::admin
