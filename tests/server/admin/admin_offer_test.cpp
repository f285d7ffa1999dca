#include "admin_fixture.h"

namespace revodivi::admin::test {
namespace {

class OfferVerbs : public AdminTest {
protected:
    void SetUp() override {
        customer = merchant.addCustomer("Offer holder", 0);
        till = pair(merchant.merchantId);
        coffee = merchant.addProduct("CAT-COFFEE", "Arabic Coffee", "قهوة", 800);
        pita = merchant.addProduct("CAT-PITA", "Pita", "", 199);
    }

    /// The code revodivi-admin printed first.
    static std::string codeOf(const AdminRun& run) { return run.out.substr(0, run.out.find('\n')); }

    Customer customer;
    Register till;
    std::string coffee;
    std::string pita;
};

struct OfferCase {
    const char* name;
    std::vector<std::string> options;
    long long total;
    long long eligible;
    long long freeItem;
    /// Basket lines: product and quantity (prices from the catalogue).
    std::vector<std::pair<std::string, int>> lines;
    long long discount;
};

TEST_F(OfferVerbs, EveryKindAndModeIsConfirmedByTheRegister) {
    const OfferCase cases[] = {
        {"percentage, catalog",
         {"--kind", "percentage", "--mode", "catalog", "--percent", "12.5", "--product",
          "CAT-COFFEE"},
         800,
         800,
         0,
         {{"coffee", 1}},
         100},
        {"percentage, cashier",
         {"--kind", "percentage", "--mode", "cashier", "--percent", "10", "--minimum-spend", "20"},
         2500,
         2000,
         0,
         {},
         200},
        {"fixed, catalog",
         {"--kind", "fixed", "--mode", "catalogue", "--amount", "3", "--product", "CAT-COFFEE"},
         1600,
         1600,
         0,
         {{"coffee", 2}},
         300},
        {"fixed, cashier",
         {"--kind", "fixed", "--mode", "cashier", "--amount", "3.00", "--maximum-discount", "2.50"},
         1500,
         1500,
         0,
         {},
         250},
        {"bogo, catalog",
         {"--kind", "bogo", "--mode", "catalog", "--product", "CAT-PITA"},
         398,
         398,
         199,
         {{"pita", 2}},
         199},
        {"bogo, cashier",
         {"--kind", "bogo", "--mode", "cashier", "--item-label", "Any juice"},
         698,
         698,
         349,
         {},
         349},
    };
    for (const OfferCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::vector<std::string> arguments{"offer",   "create",      "--customer", customer.code,
                                           "--title", testCase.name, "--days",     "30"};
        arguments.insert(arguments.end(), testCase.options.begin(), testCase.options.end());
        const AdminRun created = shop(arguments);
        ASSERT_EQ(created.status, 0) << ::testing::PrintToString(created);
        const std::string code = codeOf(created);
        EXPECT_TRUE(code.starts_with("VTO-") && code.size() == 12) << code;

        Json items = Json::array();
        for (const auto& [product, quantity] : testCase.lines)
            items.push_back({{"product_id", product == "coffee" ? coffee : pita},
                             {"quantity", quantity},
                             {"unit_price_minor", product == "coffee" ? 800 : 199}});
        auto [status, saving] = rpc("confirm_revodivi_offer", till,
                                    {{"p_offer_code", code},
                                     {"p_total_minor", testCase.total},
                                     {"p_eligible_minor", testCase.eligible},
                                     {"p_free_item_minor", testCase.freeItem},
                                     {"p_cashier_confirmed", true},
                                     {"p_items", items},
                                     {"p_idempotency_key", gateway::test::newKey()}});
        ASSERT_EQ(status, 200) << saving.dump();
        EXPECT_EQ(saving.value("discount_minor", Json()), testCase.discount) << saving.dump();
    }
    const AdminRun listed = shop({"offer", "list"});
    ASSERT_EQ(listed.status, 0) << ::testing::PrintToString(listed);
    EXPECT_NE(listed.out.find("catalog CAT-PITA"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("12.5% off"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("1/1"), std::string::npos) << listed.out; // single use, used
}

TEST_F(OfferVerbs, AWithdrawnOfferIsRefusedAtTheRegister) {
    const AdminRun created =
        shop({"offer",        "create",  "--customer", customer.code, "--kind",
              "fixed",        "--mode",  "cashier",    "--amount",    "1",
              "--title",      "One off", "--expires",  "2099-01-01",  "--code",
              "vto-abcd2345", "--uses",  "0",          "--register",  till.deviceId});
    ASSERT_EQ(created.status, 0) << ::testing::PrintToString(created);
    EXPECT_EQ(codeOf(created), "VTO-ABCD2345");
    auto [before, inspected] =
        rpc("inspect_revodivi_offer", till, {{"p_offer_code", "VTO-ABCD2345"}});
    ASSERT_EQ(before, 200);
    EXPECT_EQ(inspected.value("code", ""), "VTO-ABCD2345") << inspected.dump();
    EXPECT_EQ(db.query("SELECT single_use, redemption_limit, allowed_device_ids::text "
                       "FROM revodivi.offers WHERE code = 'VTO-ABCD2345'"),
              (std::vector<std::vector<std::string>>{{"f", "0", "{" + till.deviceId + "}"}}));

    const AdminRun withdrawn = shop({"offer", "withdraw", "vto-abcd2345"});
    ASSERT_EQ(withdrawn.status, 0) << ::testing::PrintToString(withdrawn);
    EXPECT_EQ(withdrawn.out, "VTO-ABCD2345 withdrawn\n");
    auto [after, refused] = rpc("inspect_revodivi_offer", till, {{"p_offer_code", "VTO-ABCD2345"}});
    ASSERT_EQ(after, 200);
    EXPECT_EQ(refused.value("error", ""), "OFFER_UNAVAILABLE");

    EXPECT_EQ(shop({"offer", "withdraw", "VTO-ABCD2345"}).out,
              "VTO-ABCD2345 was withdrawn already\n");
    EXPECT_EQ(shop({"offer", "list"}).out.find("VTO-ABCD2345"), std::string::npos);
    EXPECT_NE(shop({"offer", "list", "--all"}).out.find("withdrawn"), std::string::npos);

    gateway::test::MerchantFixture other(db, http);
    EXPECT_EQ(admin({"offer", "withdraw", "VTO-ABCD2345", "--merchant", other.merchantId}).status,
              1);
}

TEST_F(OfferVerbs, IncompleteOrInconsistentOffersAreRefused) {
    ASSERT_EQ(shop({"offer", "create", "--customer", customer.code, "--kind", "bogo", "--mode",
                    "cashier", "--title", "Taken", "--days", "1", "--code", "VTO-TAKEN234"})
                  .status,
              0);
    const Register stranger = pair(gateway::test::MerchantFixture(db, http).merchantId);
    const long long offers =
        count("SELECT count(*) FROM revodivi.offers WHERE merchant_id = $1", {merchant.merchantId});
    const std::vector<std::vector<std::string>> cases{
        {"--kind", "percentage", "--mode", "cashier", "--days", "1"},
        {"--kind", "percentage", "--mode", "cashier", "--percent", "120", "--days", "1"},
        {"--kind", "bogo", "--mode", "cashier", "--amount", "1", "--days", "1"},
        {"--kind", "fixed", "--mode", "cashier", "--amount", "0", "--days", "1"},
        {"--kind", "fixed", "--mode", "catalog", "--amount", "1", "--days", "1"},
        {"--kind", "fixed", "--mode", "catalog", "--amount", "1", "--product", "NOPE", "--days",
         "1"},
        {"--kind", "fixed", "--mode", "cashier", "--amount", "1", "--product", "CAT-PITA", "--days",
         "1"},
        {"--kind", "gift", "--mode", "cashier", "--days", "1"},
        {"--kind", "bogo", "--mode", "cashier"},
        {"--kind", "bogo", "--mode", "cashier", "--days", "1", "--expires", "2099-01-01"},
        {"--kind", "bogo", "--mode", "cashier", "--starts", "2099-02-01", "--expires",
         "2099-01-01"},
        {"--kind", "bogo", "--mode", "cashier", "--expires", "2001-01-01"},
        {"--kind", "bogo", "--mode", "cashier", "--days", "1", "--code", "VTO-TAKEN234"},
        {"--kind", "bogo", "--mode", "cashier", "--days", "1", "--code", "VTO-SHORT"},
        {"--kind", "bogo", "--mode", "cashier", "--days", "1", "--register", stranger.deviceId},
        {"--kind", "bogo", "--mode", "cashier", "--days", "1", "--customer-code-typo"},
    };
    for (const auto& options : cases) {
        SCOPED_TRACE(options.back());
        std::vector<std::string> arguments{"offer",       "create",  "--customer",
                                           customer.code, "--title", "Refused"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const AdminRun run = shop(arguments);
        EXPECT_EQ(run.status, options.back() == "--customer-code-typo" ? 2 : 1)
            << ::testing::PrintToString(run);
    }
    const AdminRun unknown = shop({"offer", "create", "--customer", "VT-ZZZZZZ", "--kind", "bogo",
                                   "--mode", "cashier", "--title", "Nobody", "--days", "1"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("no member has the code VT-ZZZZZZ"), std::string::npos);
    EXPECT_EQ(
        count("SELECT count(*) FROM revodivi.offers WHERE merchant_id = $1", {merchant.merchantId}),
        offers);
}

} // namespace
} // namespace revodivi::admin::test
