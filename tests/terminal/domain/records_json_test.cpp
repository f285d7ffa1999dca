#include "terminal/domain/backend_error.h"
#include "terminal/domain/bootstrap_data.h"
#include "terminal/domain/customer.h"
#include "terminal/domain/offer_details.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace revodivi::domain {
namespace {

TEST(ProductJson, MemberOrderAndRoundTrip) {
    const Product manual{"manual-1", std::nullopt, "Sale", "عملية بيع", 1250, "USD"};
    const Json json = manual;
    EXPECT_EQ(json.dump(), R"({"id":"manual-1","barcode":null,"name":"Sale","nameAr":"عملية بيع",)"
                           R"("priceMinor":1250,"currency":"USD"})");
    EXPECT_EQ(json.get<Product>(), manual);
    const BasketLine line{manual, 3};
    EXPECT_EQ(Json(line).get<BasketLine>(), line);
}

TEST(ProductJson, WrongTypesReadAsValuesTheChecksRefuse) {
    const Product read = Json::parse(R"({"id":"p","barcode":42,"name":null,"priceMinor":"12",)"
                                     R"("currency":"USD"})")
                             .get<Product>();
    EXPECT_EQ(read.barcode, std::nullopt);
    EXPECT_EQ(read.name, "");
    EXPECT_EQ(read.nameAr, "");
    EXPECT_TRUE(std::isnan(read.priceMinor));
    EXPECT_FALSE(isSafeInteger(Json::parse(R"({"priceMinor":1.5})").get<Product>().priceMinor));
    EXPECT_FALSE(
        isSafeInteger(Json::parse(R"({"priceMinor":9007199254740993})").get<Product>().priceMinor));
    EXPECT_THROW(static_cast<void>(Json::array().get<Product>()), std::invalid_argument);
    EXPECT_THROW(static_cast<void>(Json::parse(R"({"quantity":1})").get<BasketLine>()),
                 std::invalid_argument);
}

TEST(NumberJson, WritesNumbersAsJsonCan) {
    EXPECT_EQ(numberToJson(1250).dump(), "1250");
    EXPECT_EQ(numberToJson(-0.0).dump(), "0");
    EXPECT_EQ(numberToJson(1.5).dump(), "1.5");
    EXPECT_EQ(numberToJson(std::numeric_limits<double>::quiet_NaN()).dump(), "null");
    EXPECT_EQ(numberToJson(std::numeric_limits<double>::infinity()).dump(), "null");
    EXPECT_EQ(numberToJson(9007199254740992.0).dump(), "9007199254740992");
    EXPECT_EQ(numberToJson(1e300).dump(), "1e+300");
}

TEST(CustomerJson, MemberOrderAndRoundTrip) {
    Customer customer{"c-1",
                      "VT-AB12CD",
                      "Rana",
                      "+962*****567",
                      1200,
                      "JOD",
                      100,
                      50,
                      1,
                      25.5,
                      PendingRedemption{"r-1", "JOD", 700, 1400, "2024-05-01T12:30:00Z"}};
    const Json json = customer;
    EXPECT_EQ(json.dump(),
              R"({"id":"c-1","code":"VT-AB12CD","name":"Rana","maskedPhone":"+962*****567",)"
              R"("balance":1200,"currency":"JOD","redemptionPoints":100,"redemptionValue":50,)"
              R"("minRedeem":1,"maxRedeem":25.5,"pendingRedemption":{"id":"r-1","currency":"JOD",)"
              R"("dollar_value":700,"points":1400,"expires_at":"2024-05-01T12:30:00Z"}})");
    EXPECT_EQ(json.get<Customer>(), customer);
    customer.pendingRedemption.reset();
    EXPECT_EQ(Json(customer)["pendingRedemption"], nullptr);
    EXPECT_EQ(Json(customer).get<Customer>(), customer);
}

TEST(CustomerJson, MissingNumbersAreNotSafeIntegers) {
    const Customer read =
        Json::parse(R"({"id":"c","currency":"USD","balance":null})").get<Customer>();
    EXPECT_FALSE(isSafeInteger(read.balance));
    EXPECT_FALSE(isSafeInteger(read.redemptionPoints));
    EXPECT_TRUE(std::isnan(read.minRedeem));
    EXPECT_EQ(read.pendingRedemption, std::nullopt);
}

TEST(LoyaltyRuleJson, OptionalMembersAndAnUnreadableMultiplier) {
    LoyaltyRule rule{"USD", 2, true, 1.5, 500, 0, 3, 2, "2024-03-01", "2024-03-31"};
    const Json json = rule;
    EXPECT_EQ(
        json.dump(),
        R"({"currency":"USD","currencyMinorDigits":2,"enabled":true,"pointsPerCurrencyUnit":1.5,)"
        R"("minSpendMinor":500,"maxPointsPerTransaction":0,"version":3,"bonusMultiplier":2,)"
        R"("bonusStartDate":"2024-03-01","bonusEndDate":"2024-03-31"})");
    EXPECT_EQ(json.get<LoyaltyRule>(), rule);

    const LoyaltyRule plain{"USD", 2, true, 1, 0, 0, 1, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_FALSE(Json(plain).contains("bonusMultiplier"));
    EXPECT_FALSE(Json(plain).contains("bonusStartDate"));
    EXPECT_EQ(Json(plain).get<LoyaltyRule>(), plain);

    // NaN cannot be JSON: it is written as null and read back as NaN, not as
    // "no multiplier" (which would count as 1).
    rule.bonusMultiplier = std::numeric_limits<double>::quiet_NaN();
    const LoyaltyRule reread = Json::parse(Json(rule).dump()).get<LoyaltyRule>();
    ASSERT_TRUE(reread.bonusMultiplier);
    EXPECT_TRUE(std::isnan(*reread.bonusMultiplier));
}

TEST(BootstrapDataJson, RoundTripAndMerchantActivity) {
    const BootstrapData data{
        Merchant{"m-1", "Corner Café", false, "ILS"},
        {Product{"0f8fad5b-d9cb-469f-a165-70867728950e", "729000", "Tea", "شاي", 900, "ILS"}},
        LoyaltyRule{"ILS", 2, true, 1, 0, 0, 4, 1, std::nullopt, std::nullopt}};
    const Json json = data;
    EXPECT_EQ(json.begin().key(), "merchant");
    EXPECT_EQ(json.get<BootstrapData>(), data);

    EXPECT_TRUE(Json::parse(R"({"id":"m"})").get<Merchant>().active);
    EXPECT_TRUE(Json::parse(R"({"id":"m","active":null})").get<Merchant>().active);
    EXPECT_TRUE(Json::parse(R"({"id":"m","active":0})").get<Merchant>().active);
    EXPECT_FALSE(Json::parse(R"({"id":"m","active":false})").get<Merchant>().active);
    EXPECT_THROW(
        static_cast<void>(Json::parse(R"({"merchant":{},"rule":{}})").get<BootstrapData>()),
        std::invalid_argument);
}

TEST(BackendErrorJson, PostgrestErrorObject) {
    const BackendError error =
        Json::parse(
            R"({"code":"P0001","message":"Insufficient points","details":null,"hint":null})")
            .get<BackendError>();
    EXPECT_EQ(error, (BackendError{"P0001", "Insufficient points", std::nullopt, std::nullopt}));
    EXPECT_EQ(Json(error).dump(),
              R"({"code":"P0001","message":"Insufficient points","details":null,"hint":null})");
}

TEST(OfferDetailsJson, ReadsTheInspection) {
    const OfferDetails details = Json::parse(R"({
        "currency": "USD",
        "customer": {"id": "cust-1", "name": "Rana", "masked_phone": "+962*****567"},
        "title": "Free coffee | قهوة مجانية",
        "description": "",
        "terms": {"kind": "percentage", "validation_mode": "cashier", "product_id": null,
                  "percentage_bps": 1250, "amount_minor": null, "minimum_spend_minor": 0,
                  "qualifying_item_label": "Hot drinks"}
    })")
                                     .get<OfferDetails>();
    EXPECT_EQ(details.customer, (OfferCustomer{"cust-1", "Rana", "+962*****567"}));
    EXPECT_EQ(details.terms.kind, "percentage");
    EXPECT_EQ(details.terms.product_id, "");
    EXPECT_EQ(details.terms.percentage_bps, 1250);
    EXPECT_EQ(details.terms.amount_minor, std::nullopt);
    EXPECT_EQ(details.terms.minimum_spend_minor, 0);
    EXPECT_EQ(details.terms.maximum_discount_minor, std::nullopt);
    EXPECT_EQ(Json(details).get<OfferDetails>(), details);

    const OfferDetails anonymous =
        Json::parse(R"({"currency":"USD","customer":null,"title":"x"})").get<OfferDetails>();
    EXPECT_EQ(anonymous.customer, std::nullopt);
    EXPECT_EQ(anonymous.terms, OfferTerms{});
}

} // namespace
} // namespace revodivi::domain
