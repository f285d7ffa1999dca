#include "admin_fixture.h"
#include "server/admin/csv.h"

namespace revodivi::admin::test {
namespace {

class CatalogueVerbs : public AdminTest {
protected:
    /// Every product of the merchant with the row's transaction id, which
    /// changes whenever the row is written.
    std::vector<std::vector<std::string>> products() {
        return db.query("SELECT barcode, name, name_ar, price_minor, active, xmin::text "
                        "FROM revodivi.products WHERE merchant_id = $1 ORDER BY barcode",
                        {merchant.merchantId});
    }
};

const std::string kCatalogue = "barcode,name,name_ar,price\r\n"
                               "6291041500213,\"Coffee, Arabic 250 g\",قهوة عربية ٢٥٠ غ,8.50\r\n"
                               "6291041500220,\"Tea \"\"Gold\"\"\",شاي,4.25\r\n"
                               "6291041500237,Dates,,12\r\n";

TEST_F(CatalogueVerbs, ImportAddsThenChangesNothingAndExportReadsBack) {
    const std::string path = file("catalogue.csv", kCatalogue);
    const AdminRun first = shop({"catalogue", "import", path});
    ASSERT_EQ(first.status, 0) << ::testing::PrintToString(first);
    EXPECT_NE(first.out.find("3 products; 3 added, 0 changed, 0 unchanged"), std::string::npos)
        << first.out;
    const auto written = products();
    ASSERT_EQ(written.size(), 3U);
    EXPECT_EQ(written[0][1], "Coffee, Arabic 250 g");
    EXPECT_EQ(written[0][2], "قهوة عربية ٢٥٠ غ");
    EXPECT_EQ(written[0][3], "850");
    EXPECT_EQ(written[1][1], "Tea \"Gold\"");
    EXPECT_EQ(written[2][3], "1200");

    const AdminRun again = shop({"catalogue", "import", path});
    ASSERT_EQ(again.status, 0) << ::testing::PrintToString(again);
    EXPECT_NE(again.out.find("0 added, 0 changed, 3 unchanged"), std::string::npos) << again.out;
    EXPECT_EQ(products(), written); // not one row written again

    const AdminRun exported = shop({"catalogue", "export"});
    ASSERT_EQ(exported.status, 0) << ::testing::PrintToString(exported);
    const std::vector<CsvRecord> records = readCsv(exported.out);
    ASSERT_EQ(records.size(), 4U);
    EXPECT_EQ(records[0].fields, (std::vector<std::string>{"barcode", "name", "name_ar", "price"}));
    EXPECT_EQ(records[1].fields, (std::vector<std::string>{"6291041500213", "Coffee, Arabic 250 g",
                                                           "قهوة عربية ٢٥٠ غ", "8.50"}));
    EXPECT_EQ(records[3].fields[3], "12.00");

    // The export is an import that changes nothing; one changed price is one change.
    const AdminRun roundTrip = shop({"catalogue", "import", file("export.csv", exported.out)});
    EXPECT_NE(roundTrip.out.find("0 added, 0 changed, 3 unchanged"), std::string::npos)
        << roundTrip.out;
    std::string repriced = exported.out;
    repriced.replace(repriced.find("8.50"), 4, "8.75");
    const AdminRun change = shop({"catalogue", "import", file("repriced.csv", repriced)});
    EXPECT_NE(change.out.find("0 added, 1 changed, 2 unchanged"), std::string::npos) << change.out;

    // The register finds the imported product at its new price.
    const Register till = pair(merchant.merchantId);
    auto [status, found] =
        rpc("find_universal_pos_product", till, {{"p_barcode", "6291041500213"}});
    ASSERT_EQ(status, 200);
    EXPECT_EQ(found["priceMinor"], 875);
    EXPECT_EQ(found["nameAr"], "قهوة عربية ٢٥٠ غ");
}

TEST_F(CatalogueVerbs, AnyBadLineIsReportedWithItsNumberAndNothingIsWritten) {
    merchant.addProduct("6291041500213", "Old coffee", "", 100);
    const auto before = products();
    const std::string path = file("broken.csv", kCatalogue + "111,Tea,4.25\r\n"
                                                             "222,Rice,,12.505\r\n"
                                                             "6291041500220,Tea again,,1.00\r\n"
                                                             "333,\"Caf\xE9\",,1.00\r\n"
                                                             "444,Good,,1.00\r\n");
    const AdminRun run = shop({"catalogue", "import", path});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    const std::vector<std::string> expected{
        path + ":5: has 3 fields; the header has 4",
        path + ":6: price \"12.505\" has more than 2 decimals",
        path + ":7: barcode \"6291041500220\" is on line 3 already",
        path + ":8: field 2 is not valid UTF-8 text",
        "revodivi-admin: 4 bad lines in " + path + "; nothing was imported"};
    std::string lines;
    for (const std::string& line : expected)
        lines += line + "\n";
    EXPECT_EQ(run.err, lines);
    EXPECT_EQ(products(), before);

    const AdminRun dryRun = shop({"catalogue", "import", path, "--dry-run"});
    EXPECT_EQ(dryRun.status, 1);
    EXPECT_EQ(shop({"catalogue", "import", file("missing.csv", "") + ".gone"}).status, 1);
    EXPECT_EQ(products(), before);
}

TEST_F(CatalogueVerbs, DryRunCountsAndWithdrawMissingTakesProductsOffSale) {
    merchant.addProduct("6291041500213", "Old coffee", "", 100);
    merchant.addProduct("999", "Discontinued", "", 100);
    const auto before = products();
    const std::string path = file("catalogue.csv", kCatalogue);
    const AdminRun dryRun = shop({"catalogue", "import", path, "--dry-run", "--withdraw-missing"});
    ASSERT_EQ(dryRun.status, 0) << ::testing::PrintToString(dryRun);
    EXPECT_NE(dryRun.out.find("2 added, 1 changed, 0 unchanged, 1 withdrawn"), std::string::npos)
        << dryRun.out;
    EXPECT_NE(dryRun.out.find("dry run: nothing was written"), std::string::npos);
    EXPECT_EQ(products(), before);

    const AdminRun run = shop({"catalogue", "import", path, "--withdraw-missing"});
    ASSERT_EQ(run.status, 0) << ::testing::PrintToString(run);
    EXPECT_EQ(db.scalar("SELECT active FROM revodivi.products WHERE merchant_id = $1 AND "
                        "barcode = '999'",
                        {merchant.merchantId}),
              "f");
    const Register till = pair(merchant.merchantId);
    auto [status, gone] = rpc("find_universal_pos_product", till, {{"p_barcode", "999"}});
    EXPECT_EQ(status, 200);
    EXPECT_TRUE(gone.is_null());
    const AdminRun exported = shop({"catalogue", "export"});
    EXPECT_EQ(exported.out.find("999"), std::string::npos);
}

TEST_F(CatalogueVerbs, PricesFollowTheCurrencysDecimals) {
    gateway::test::MerchantFixture dinars(db, http, "JOD");
    const std::string full = file("jod2.csv", "barcode,name,name_ar,price\n1,Salt,ملح,1.250\n");
    ASSERT_EQ(admin({"catalogue", "import", full, "--merchant", dinars.merchantId}).status, 0);
    EXPECT_EQ(db.scalar("SELECT price_minor FROM revodivi.products WHERE merchant_id = $1",
                        {dinars.merchantId}),
              "1250");
    const AdminRun exported = admin({"catalogue", "export", "--merchant", dinars.merchantId});
    EXPECT_NE(exported.out.find("1,Salt,ملح,1.250\r\n"), std::string::npos) << exported.out;
    const AdminRun tooFine = admin(
        {"catalogue", "import", file("jod3.csv", "barcode,name,name_ar,price\n1,Salt,,1.2505\n"),
         "--merchant", dinars.merchantId});
    EXPECT_EQ(tooFine.status, 1);
    EXPECT_NE(tooFine.err.find("has more than 3 decimals"), std::string::npos);
}

TEST_F(CatalogueVerbs, FiveThousandProductsInOneImport) {
    std::string csv = "barcode,name,name_ar,price\n";
    long long sum = 0;
    for (int index = 0; index < 5000; ++index) {
        const long long price = 99 + (index * 37) % 10000;
        sum += price;
        csv += "62910" + std::to_string(10000000 + index) + ",\"Item " + std::to_string(index) +
               ", size " + std::to_string(index % 7) + "\",صنف " + std::to_string(index) + "," +
               std::to_string(price / 100) + "." + (price % 100 < 10 ? "0" : "") +
               std::to_string(price % 100) + "\n";
    }
    const std::string path = file("big.csv", csv);
    const AdminRun run = shop({"catalogue", "import", path});
    ASSERT_EQ(run.status, 0) << ::testing::PrintToString(run);
    EXPECT_NE(run.out.find("5000 products; 5000 added"), std::string::npos) << run.out;
    EXPECT_EQ(db.query("SELECT count(*), sum(price_minor), count(DISTINCT barcode) "
                       "FROM revodivi.products WHERE merchant_id = $1",
                       {merchant.merchantId}),
              (std::vector<std::vector<std::string>>{{"5000", std::to_string(sum), "5000"}}));
    EXPECT_EQ(db.scalar("SELECT name || '|' || name_ar || '|' || price_minor "
                        "FROM revodivi.products WHERE merchant_id = $1 AND barcode = $2",
                        {merchant.merchantId, "6291010004999"}),
              "Item 4999, size 1|صنف 4999|" + std::to_string(99 + (4999 * 37) % 10000));

    const AdminRun again = shop({"catalogue", "import", path});
    EXPECT_NE(again.out.find("0 added, 0 changed, 5000 unchanged"), std::string::npos) << again.out;
    const AdminRun exported = shop({"catalogue", "export"});
    EXPECT_EQ(readCsv(exported.out).size(), 5001U);
}

} // namespace
} // namespace revodivi::admin::test
