#include "support/backend_test.h"

#include <algorithm>
#include <cctype>

namespace revodivi::gateway::test {
namespace {

class PairingTest : public BackendTest {};

TEST_F(PairingTest, CodeAsTypedBecomesWorkingCredentials) {
    std::string code = merchant.pairCode("Front counter");
    std::transform(code.begin(), code.end(), code.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const HttpAnswer answer =
        call("pair_universal_pos_device", {{"p_pair_code", code}, {"p_platform", "windows"}});
    ASSERT_EQ(answer.status, 200) << answer.body;
    const Json credentials = answer.json();
    EXPECT_EQ(credentials["merchant_id"], merchant.merchantId);
    EXPECT_EQ(credentials["device_label"], "Front counter");
    ASSERT_TRUE(credentials["device_token"].is_string());
    EXPECT_GE(credentials["device_token"].get<std::string>().size(), 32U);

    const Register paired{credentials["device_id"], credentials["device_token"],
                          merchant.merchantId};
    EXPECT_EQ(call("get_universal_pos_bootstrap", paired.args()).status, 200);
    // Only a hash of the token is kept.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM revodivi.devices WHERE id = $1 AND "
                        "token_hash = sha256(convert_to($2, 'UTF8'))",
                        {credentials["device_id"], credentials["device_token"]}),
              "1");
}

TEST_F(PairingTest, CodeThatIsUsedExpiredOrMalformedIsRefused) {
    const std::string code = merchant.pairCode();
    ASSERT_EQ(
        call("pair_universal_pos_device", {{"p_pair_code", code}, {"p_platform", "macos"}}).status,
        200);
    const std::vector<std::string> refused = {code, merchant.pairCode("Late", "-1 minute"),
                                              "ABCD-EF12-345", "ABCD-EF12-3456"};
    for (const std::string& candidate : refused) {
        const HttpAnswer answer = call("pair_universal_pos_device",
                                       {{"p_pair_code", candidate}, {"p_platform", "macos"}});
        EXPECT_EQ(answer.status, 403) << candidate;
        EXPECT_EQ(answer.json()["code"], "28000") << candidate;
    }
}

class DeviceAuthTest : public BackendTest,
                       public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

// Every procedure but pairing refuses a wrong token and a revoked register alike.
TEST_P(DeviceAuthTest, WrongTokenAndRevokedRegisterAreRefused) {
    const auto [procedure, argumentsText] = GetParam();
    const Json more = Json::parse(argumentsText);
    Register wrong = reg;
    wrong.deviceToken = "0000" + reg.deviceToken.substr(4);
    HttpAnswer answer = call(procedure, wrong.args(more));
    EXPECT_EQ(answer.status, 403) << answer.body;
    EXPECT_EQ(answer.json()["code"], "28000");
    EXPECT_EQ(answer.json()["message"], "Invalid device credentials");

    db.query("UPDATE revodivi.devices SET revoked_at = now() WHERE id = $1", {reg.deviceId});
    answer = call(procedure, reg.args(more));
    EXPECT_EQ(answer.status, 403) << answer.body;
    EXPECT_EQ(answer.json()["code"], "28000");
}

INSTANTIATE_TEST_SUITE_P(
    Procedures, DeviceAuthTest,
    ::testing::Values(
        std::pair{"get_universal_pos_bootstrap", R"({"p_after_id":null,"p_limit":100})"},
        std::pair{"search_universal_pos_customers", R"({"p_query":"VT-AB12CD","p_after_id":null})"},
        std::pair{"find_universal_pos_product", R"({"p_barcode":"1"})"},
        std::pair{"submit_universal_pos_checkout", R"({"p_sale":{"idempotencyKey":"k"}})"},
        std::pair{"get_universal_pos_sale_result", R"({"p_key":"k"})"},
        std::pair{"list_universal_pos_sales", R"({"p_before":null,"p_before_id":null})"},
        std::pair{"reverse_universal_pos_sale", R"({"p_sale_id":"x","p_reason":"reason"})"},
        std::pair{"cancel_universal_pos_request", R"({"p_key":"k"})"},
        std::pair{"inspect_revodivi_offer", R"({"p_offer_code":"VTO-AAAAAAAA"})"},
        std::pair{
            "preview_revodivi_offer",
            R"({"p_offer_code":"VTO-AAAAAAAA","p_total_minor":1,"p_eligible_minor":1,"p_free_item_minor":0,"p_cashier_confirmed":true,"p_items":[]})"},
        std::pair{
            "confirm_revodivi_offer",
            R"({"p_offer_code":"VTO-AAAAAAAA","p_total_minor":1,"p_eligible_minor":1,"p_free_item_minor":0,"p_cashier_confirmed":true,"p_items":[],"p_idempotency_key":"k"})"},
        std::pair{"get_revodivi_offer_result", R"({"p_idempotency_key":"k"})"},
        std::pair{"cancel_revodivi_offer", R"({"p_idempotency_key":"k"})"}),
    [](const auto& testInfo) { return std::string(testInfo.param.first); });

class CatalogueTest : public BackendTest {};

TEST_F(CatalogueTest, BootstrapGivesMerchantRuleAndFirstPageOfProducts) {
    merchant.setRule("1.5", 100, 500, "2", -1, 3);
    for (int i = 0; i < 105; ++i) {
        merchant.addProduct("BC" + std::to_string(1000 + i), "Item " + std::to_string(i),
                            i == 0 ? "" : "صنف", 100 + i);
    }
    const Json boot =
        ok("get_universal_pos_bootstrap", {{"p_after_id", nullptr}, {"p_limit", 100}});
    EXPECT_EQ(boot["merchant"]["id"], merchant.merchantId);
    EXPECT_EQ(boot["merchant"]["name"], "Test merchant");
    EXPECT_EQ(boot["merchant"]["active"], true);
    EXPECT_EQ(boot["merchant"]["currency"], "USD");
    const Json& rule = boot["loyalty_rule"];
    EXPECT_EQ(rule["currency"], "USD");
    EXPECT_EQ(rule["currency_minor_digits"], 2);
    EXPECT_EQ(rule["enabled"], true);
    EXPECT_EQ(rule["points_per_currency_unit"].dump(), "1.5");
    EXPECT_EQ(rule["min_spend_minor"], 100);
    EXPECT_EQ(rule["max_points_per_transaction"], 500);
    EXPECT_EQ(rule["bonus_enabled"], true);
    EXPECT_EQ(rule["bonus_multiplier"].dump(), "2");
    EXPECT_EQ(rule["bonus_start_date"].get<std::string>().size(), 10U);
    ASSERT_TRUE(boot["products"].is_array());
    ASSERT_EQ(boot["products"].size(), 100U);
    for (const Json& product : boot["products"]) {
        EXPECT_EQ(product["currency"], "USD");
        EXPECT_TRUE(product["price_minor"].is_number_integer());
        EXPECT_TRUE(product.contains("name_ar"));
    }
    // The rest is reachable after the last id, as a later page.
    const Json rest = ok("get_universal_pos_bootstrap",
                         {{"p_after_id", boot["products"].back()["id"]}, {"p_limit", 100}});
    EXPECT_EQ(rest["products"].size(), 5U);
}

TEST_F(CatalogueTest, JordanianDinarHasThreeMinorDigits) {
    MerchantFixture dinar(db, http, "JOD");
    const Register dinarRegister = dinar.pairRegister();
    const HttpAnswer answer = call("get_universal_pos_bootstrap", dinarRegister.args());
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.json()["loyalty_rule"]["currency_minor_digits"], 3);
    EXPECT_EQ(answer.json()["loyalty_rule"]["currency"], "JOD");
}

TEST_F(CatalogueTest, FindProductAnswersInTerminalNamesOrNull) {
    const std::string id = merchant.addProduct("6290000000017", "Dates", "", 1299);
    merchant.addProduct("6290000000024", "Tea", "شاي", 425);
    const Json product = ok("find_universal_pos_product", {{"p_barcode", "6290000000017"}});
    EXPECT_EQ(
        nlohmann::json::parse(product.dump()),
        nlohmann::json::parse(R"({"id":")" + id +
                              R"(","barcode":"6290000000017","name":"Dates","nameAr":"Dates",)"
                              R"("priceMinor":1299,"currency":"USD"})"));
    EXPECT_EQ(ok("find_universal_pos_product", {{"p_barcode", "6290000000024"}})["nameAr"], "شاي");
    EXPECT_TRUE(ok("find_universal_pos_product", {{"p_barcode", "404"}}).is_null());

    MerchantFixture other(db, http);
    other.addProduct("6290000000031", "Elsewhere", "", 100);
    EXPECT_TRUE(ok("find_universal_pos_product", {{"p_barcode", "6290000000031"}}).is_null());
}

} // namespace
} // namespace revodivi::gateway::test
