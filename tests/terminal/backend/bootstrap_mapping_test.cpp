#include "terminal/backend/bootstrap_mapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace revodivi::backend {
namespace {

Json validAnswer() {
    return Json::parse(R"({
      "merchant": {"id": "m-1", "name": " Corner Shop ", "active": true, "currency": "USD"},
      "loyalty_rule": {"currency": "USD", "currency_minor_digits": 2, "enabled": true,
                       "points_per_currency_unit": "1.5", "min_spend_minor": 100,
                       "max_points_per_transaction": null, "version": 3,
                       "bonus_enabled": false, "bonus_multiplier": 2,
                       "bonus_start_date": "2026-12-01", "bonus_end_date": "2026-12-31"},
      "products": [
        {"id": "p-1", "barcode": "6291041500213", "name": "Tea", "name_ar": "شاي", "price_minor": 250, "currency": "USD"},
        {"id": "p-2", "barcode": "6291041500220", "name": "Milk", "name_ar": "", "price_minor": 0, "currency": "USD"}
      ]})");
}

struct RefusalCase {
    const char* name;
    std::function<void(Json&)> change;
    const char* message;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class BootstrapRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(BootstrapRefusals, FailWithTheCheckText) {
    Json answer = validAnswer();
    GetParam().change(answer);
    const auto result = mapBootstrap(answer, "m-1");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, "");
    EXPECT_EQ(result.error().message, GetParam().message);
}

constexpr auto kMerchant = "Revodivi merchant connection could not be verified";
constexpr auto kCurrency = "Revodivi currency configuration requires an online refresh";

INSTANTIATE_TEST_SUITE_P(
    Checks, BootstrapRefusals,
    ::testing::Values(
        RefusalCase{"NoMerchant", [](Json& a) { a.erase("merchant"); }, kMerchant},
        RefusalCase{"OtherMerchant", [](Json& a) { a["merchant"]["id"] = "m-2"; }, kMerchant},
        RefusalCase{"BlankName", [](Json& a) { a["merchant"]["name"] = " \t "; }, kMerchant},
        RefusalCase{"MerchantCheckedBeforeCurrency",
                    [](Json& a) {
                        a["merchant"]["name"] = "";
                        a["merchant"]["currency"] = "GBP";
                    },
                    kMerchant},
        RefusalCase{"UnsupportedCurrency", [](Json& a) { a["merchant"]["currency"] = "GBP"; },
                    kCurrency},
        RefusalCase{"RuleInOtherCurrency", [](Json& a) { a["loyalty_rule"]["currency"] = "EUR"; },
                    kCurrency},
        RefusalCase{"JodWithTwoDigits",
                    [](Json& a) {
                        a["merchant"]["currency"] = "JOD";
                        a["loyalty_rule"]["currency"] = "JOD";
                        for (auto& p : a["products"])
                            p["currency"] = "JOD";
                    },
                    kCurrency},
        RefusalCase{"DigitsAsText",
                    [](Json& a) { a["loyalty_rule"]["currency_minor_digits"] = "2"; }, kCurrency},
        RefusalCase{"ProductsNotAList", [](Json& a) { a["products"] = Json::object(); }, kCurrency},
        RefusalCase{"ProductInOtherCurrency", [](Json& a) { a["products"][1]["currency"] = "ILS"; },
                    kCurrency},
        RefusalCase{"NegativePrice", [](Json& a) { a["products"][0]["price_minor"] = -1; },
                    kCurrency},
        RefusalCase{"FractionalPrice", [](Json& a) { a["products"][0]["price_minor"] = 2.5; },
                    kCurrency},
        RefusalCase{"PriceAboveSafeInteger",
                    [](Json& a) { a["products"][0]["price_minor"] = 9007199254740992.0; },
                    kCurrency},
        RefusalCase{"PriceAsText", [](Json& a) { a["products"][0]["price_minor"] = "250"; },
                    kCurrency}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(BootstrapMapping, MapsMerchantProductsAndRule) {
    const auto result = mapBootstrap(validAnswer(), "m-1");
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(result->merchant.id, "m-1");
    EXPECT_EQ(result->merchant.name, "Corner Shop");
    EXPECT_TRUE(result->merchant.active);
    ASSERT_EQ(result->products.size(), 2u);
    EXPECT_EQ(result->products[0].nameAr, "شاي");
    EXPECT_EQ(result->products[1].nameAr, "Milk") << "an empty Arabic name falls back to the name";
    EXPECT_EQ(result->products[0].priceMinor, 250);
    EXPECT_EQ(result->rule.currencyMinorDigits, 2);
    EXPECT_TRUE(result->rule.enabled);
    EXPECT_EQ(result->rule.pointsPerCurrencyUnit, 1.5)
        << "a text holding a decimal reads as that number";
    EXPECT_EQ(result->rule.minSpendMinor, 100);
    EXPECT_EQ(result->rule.maxPointsPerTransaction, 0) << "null reads as 0";
    EXPECT_EQ(result->rule.version, 3);
    EXPECT_EQ(result->rule.bonusMultiplier, 1.0) << "without a bonus the multiplier is 1";
    EXPECT_EQ(result->rule.bonusStartDate, "2026-12-01");
}

TEST(BootstrapMapping, NumericMerchantIdEqualInTextPasses) {
    Json answer = validAnswer();
    answer["merchant"]["id"] = 42;
    const auto result = mapBootstrap(answer, "42");
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(result->merchant.id, "42");
}

TEST(BootstrapMapping, OnlyFalseMeansAPausedMerchant) {
    for (const auto& [active, expected] : std::vector<std::pair<Json, bool>>{
             {nullptr, true}, {false, false}, {0, true}, {"no", true}}) {
        Json answer = validAnswer();
        answer["merchant"]["active"] = active;
        EXPECT_EQ(mapBootstrap(answer, "m-1")->merchant.active, expected) << active.dump();
    }
    Json absent = validAnswer();
    absent["merchant"].erase("active");
    EXPECT_TRUE(mapBootstrap(absent, "m-1")->merchant.active);
}

TEST(BootstrapMapping, EnabledAndBonusFollowTruthiness) {
    struct Row {
        Json enabled;
        bool expected;
    };
    for (const auto& row :
         std::vector<Row>{{1, true}, {0, false}, {"yes", true}, {"", false}, {nullptr, false}}) {
        Json answer = validAnswer();
        answer["loyalty_rule"]["enabled"] = row.enabled;
        EXPECT_EQ(mapBootstrap(answer, "m-1")->rule.enabled, row.expected) << row.enabled.dump();
    }

    Json bonus = validAnswer();
    bonus["loyalty_rule"]["bonus_enabled"] = 1;
    bonus["loyalty_rule"]["bonus_multiplier"] = "2.5";
    EXPECT_EQ(mapBootstrap(bonus, "m-1")->rule.bonusMultiplier, 2.5);
    bonus["loyalty_rule"]["bonus_multiplier"] = nullptr;
    EXPECT_EQ(mapBootstrap(bonus, "m-1")->rule.bonusMultiplier, 0.0);
    bonus["loyalty_rule"]["bonus_multiplier"] = "double";
    EXPECT_TRUE(std::isnan(*mapBootstrap(bonus, "m-1")->rule.bonusMultiplier));
    bonus["loyalty_rule"].erase("bonus_multiplier");
    EXPECT_TRUE(std::isnan(*mapBootstrap(bonus, "m-1")->rule.bonusMultiplier));
}

TEST(LooseNumbers, DecimalTextsReadAsTheirNumbers) {
    struct Row {
        std::string text;
        double expected; // NaN: not a number
    };
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Row> rows{
        {"1.5", 1.5},         {" +2 ", 2},        {".5", 0.5},        {"5.", 5},
        {"-1E-2", -0.01},     {"1e3", 1000},      {"007", 7},         {"", notANumber},
        {".", notANumber},    {"+", notANumber},  {"1e", notANumber}, {"1.2.3", notANumber},
        {"0x10", notANumber}, {"1 2", notANumber}};
    for (const Row& row : rows) {
        const double number = loose::asNumber(Json(row.text));
        if (std::isnan(row.expected))
            EXPECT_TRUE(std::isnan(number)) << '"' << row.text << '"';
        else
            EXPECT_EQ(number, row.expected) << '"' << row.text << '"';
    }
}

TEST(LooseNumbers, LongDecimalTextReadsWithoutExhaustingTheStack) {
    // The reader recursed once per character of the text.
    const std::string longText = std::string(1'000'000, '0') + "1.5";
    EXPECT_EQ(loose::asNumber(Json(longText)), 1.5);
    EXPECT_TRUE(std::isnan(loose::asNumber(Json(longText + "x"))));
}

} // namespace
} // namespace revodivi::backend
