#include "terminal/domain/offer_request.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace revodivi::domain {
namespace {

constexpr std::string_view kTea = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr std::string_view kCake = "7C9E6679-7425-40DE-944B-E07FC1F90AE7";
constexpr std::string_view kCode = "vto-ab0c1d23";

BasketLine line(std::string_view id, double priceMinor, double quantity = 1,
                std::string currency = "USD") {
    return BasketLine{Product{std::string(id), std::nullopt, "Item", "صنف", priceMinor, currency},
                      quantity};
}

OfferDetails offer(std::string mode, std::string kind = "percentage",
                   std::string productId = std::string(kTea)) {
    OfferDetails details;
    details.currency = "USD";
    details.customer = OfferCustomer{"cust-1", "Rana", "+962*****567"};
    details.terms.kind = std::move(kind);
    details.terms.validation_mode = std::move(mode);
    details.terms.product_id = std::move(productId);
    return details;
}

OfferDetails withCurrency(OfferDetails details, std::string currency) {
    details.currency = std::move(currency);
    return details;
}

TEST(IsCatalogueItemId, UuidFormOnly) {
    EXPECT_TRUE(isCatalogueItemId(kTea));
    EXPECT_TRUE(isCatalogueItemId(kCake));
    EXPECT_TRUE(isCatalogueItemId("00000000-0000-0000-0000-000000000000"));
    EXPECT_FALSE(isCatalogueItemId("manual-0f8fad5b-d9cb-469f-a165-70867728950e"));
    EXPECT_FALSE(isCatalogueItemId("0f8fad5b-d9cb-469f-a165-70867728950"));
    EXPECT_FALSE(isCatalogueItemId("0f8fad5b-d9cb-469f-a165-70867728950ef"));
    EXPECT_FALSE(isCatalogueItemId("0f8fad5bd-9cb-469f-a165-70867728950e"));
    EXPECT_FALSE(isCatalogueItemId("0f8fad5g-d9cb-469f-a165-70867728950e"));
    EXPECT_FALSE(isCatalogueItemId("sku-12"));
    EXPECT_FALSE(isCatalogueItemId(""));
}

TEST(RequiresCatalogueItems, OnlyCatalogueOffersWithOtherLines) {
    const Basket mixed{line(kTea, 300), line("manual-1", 500)};
    const Basket catalogue{line(kTea, 300), line(kCake, 500)};
    EXPECT_TRUE(requiresCatalogueItems(mixed, offer("catalog")));
    EXPECT_FALSE(requiresCatalogueItems(catalogue, offer("catalog")));
    EXPECT_FALSE(requiresCatalogueItems(mixed, offer("cashier")));
    EXPECT_FALSE(requiresCatalogueItems(mixed, std::nullopt));
    EXPECT_FALSE(requiresCatalogueItems({}, offer("catalog")));
}

struct BuildCase {
    const char* name;
    std::string code;
    Basket basket;
    OfferDetails details;
    std::string storeCurrency;
    OfferCashierInput cashier;
    std::optional<OfferRequest> expected;
};

OfferRequest request(std::int64_t total, std::int64_t eligible, std::int64_t freeItem,
                     std::vector<OfferRequestItem> items) {
    return OfferRequest{"VTO-ABOCID23", total, eligible, freeItem, true, std::move(items)};
}

OfferRequestItem item(std::string_view id, std::int64_t quantity, std::int64_t price) {
    return OfferRequestItem{std::string(id), quantity, price};
}

TEST(BuildOfferRequest, BuildsTheConfirmationRequest) {
    const std::string code(kCode);
    const Basket teaAndCake{line(kTea, 300, 2), line(kCake, 500)};
    const Basket withManual{line(kTea, 300, 2), line("manual-x", 1000), line("sku-7", 50)};
    const OfferDetails foreignOffer = withCurrency(offer("cashier"), "EUR");
    Basket hundredAndOne;
    for (int index = 0; index < 101; ++index) {
        hundredAndOne.push_back(line("manual-" + std::to_string(index), 1));
    }
    const std::vector<BuildCase> cases{
        {"catalogue offer: the product's lines are eligible",
         code,
         teaAndCake,
         offer("catalog"),
         "USD",
         {},
         request(1100, 600, 0, {item(kTea, 2, 300), item(kCake, 1, 500)})},
        {"catalogue offer refuses manual items even with its product present",
         code,
         {line(kTea, 300), line("manual-x", 100)},
         offer("catalog"),
         "USD",
         {},
         std::nullopt},
        {"catalogue offer whose product is not in the basket",
         code,
         {line(kCake, 500)},
         offer("catalog"),
         "USD",
         {},
         std::nullopt},
        {"catalogue bogo takes the first matching line's price",
         code,
         {line(kCake, 500), line(kTea, 300, 2), line(kTea, 999)},
         offer("catalog", "bogo"),
         "USD",
         {},
         request(2099, 1599, 300, {item(kCake, 1, 500), item(kTea, 2, 300), item(kTea, 1, 999)})},
        {"cashier offer: the whole total",
         code,
         teaAndCake,
         offer("cashier"),
         "USD",
         {},
         request(1100, 1100, 0, {item(kTea, 2, 300), item(kCake, 1, 500)})},
        {"cashier offer: part only",
         code,
         teaAndCake,
         offer("cashier"),
         "USD",
         {true, "4.5", ""},
         request(1100, 450, 0, {item(kTea, 2, 300), item(kCake, 1, 500)})},
        {"part only in Arabic digits",
         code,
         teaAndCake,
         offer("cashier"),
         "USD",
         {true, "\u0664\u066B\u0665", ""},
         request(1100, 450, 0, {item(kTea, 2, 300), item(kCake, 1, 500)})},
        {"part only, empty text",
         code,
         teaAndCake,
         offer("cashier"),
         "USD",
         {true, "", ""},
         std::nullopt},
        {"part only, unreadable text",
         code,
         teaAndCake,
         offer("cashier"),
         "USD",
         {true, "4,5", ""},
         std::nullopt},
        {"part only, zero",
         code,
         teaAndCake,
         offer("cashier"),
         "USD",
         {true, "0", ""},
         std::nullopt},
        {"part only, above the total",
         code,
         teaAndCake,
         offer("cashier"),
         "USD",
         {true, "11.01", ""},
         std::nullopt},
        {"part only, equal to the total",
         code,
         teaAndCake,
         offer("cashier"),
         "USD",
         {true, "11", ""},
         request(1100, 1100, 0, {item(kTea, 2, 300), item(kCake, 1, 500)})},
        {"an unknown mode counts as cashier",
         code,
         withManual,
         offer("other"),
         "USD",
         {},
         request(1650, 1650, 0, {item(kTea, 2, 300)})},
        {"cashier bogo needs a free item price",
         code,
         teaAndCake,
         offer("cashier", "bogo"),
         "USD",
         {},
         std::nullopt},
        {"cashier bogo with a zero free item",
         code,
         teaAndCake,
         offer("cashier", "bogo"),
         "USD",
         {false, "", "0"},
         std::nullopt},
        {"cashier bogo with a free item equal to the total",
         code,
         teaAndCake,
         offer("cashier", "bogo"),
         "USD",
         {false, "", "11.00"},
         request(1100, 1100, 1100, {item(kTea, 2, 300), item(kCake, 1, 500)})},
        {"cashier bogo with a free item above the total",
         code,
         teaAndCake,
         offer("cashier", "bogo"),
         "USD",
         {false, "", "11.01"},
         std::nullopt},
        {"a free item text is ignored for other kinds",
         code,
         teaAndCake,
         offer("cashier", "fixed"),
         "USD",
         {false, "", "junk"},
         request(1100, 1100, 0, {item(kTea, 2, 300), item(kCake, 1, 500)})},
        {"manual and non-UUID items stay in the total only",
         code,
         withManual,
         offer("cashier"),
         "USD",
         {},
         request(1650, 1650, 0, {item(kTea, 2, 300)})},
        {"not an offer code",
         "VTO-ABCD8EFG",
         teaAndCake,
         offer("cashier"),
         "USD",
         {},
         std::nullopt},
        {"offer in another currency", code, teaAndCake, foreignOffer, "USD", {}, std::nullopt},
        {"a line in another currency",
         code,
         {line(kTea, 300), line(kCake, 500, 1, "EUR")},
         offer("cashier"),
         "USD",
         {},
         std::nullopt},
        {"an unsupported store currency",
         code,
         {line(kTea, 300, 1, "GBP")},
         withCurrency(offer("cashier"), "GBP"),
         "GBP",
         {true, "1", ""},
         std::nullopt},
        {"an empty basket", code, {}, offer("cashier"), "USD", {}, std::nullopt},
        {"101 lines", code, hundredAndOne, offer("cashier"), "USD", {}, std::nullopt},
        {"only zero-priced items",
         code,
         {line(kTea, 0, 3)},
         offer("cashier"),
         "USD",
         {},
         std::nullopt},
        {"a total of 99999999",
         code,
         {line(kTea, 99999999)},
         offer("cashier"),
         "USD",
         {},
         request(99999999, 99999999, 0, {item(kTea, 1, 99999999)})},
        {"a total above 99999999",
         code,
         {line(kTea, 50000000, 2)},
         offer("cashier"),
         "USD",
         {},
         std::nullopt},
        {"a total that overflows",
         code,
         {line(kTea, 9007199254740991, 9007199254740991)},
         offer("cashier"),
         "USD",
         {},
         std::nullopt},
        {"a fractional price",
         code,
         {line(kTea, 1.5, 2)},
         offer("cashier"),
         "USD",
         {},
         std::nullopt},
        {"a quantity of 0", code, {line(kTea, 300, 0)}, offer("cashier"), "USD", {}, std::nullopt},
        {"a NaN quantity",
         code,
         {line(kTea, 300, std::numeric_limits<double>::quiet_NaN())},
         offer("cashier"),
         "USD",
         {},
         std::nullopt},
        {"a negative price",
         code,
         {line(kTea, -300), line(kCake, 500)},
         offer("cashier"),
         "USD",
         {},
         std::nullopt},
    };
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(buildOfferRequest(c.code, c.basket, c.details, c.storeCurrency, c.cashier),
                  c.expected);
    }
}

TEST(OfferRequestJson, KeepsTheParameterOrder) {
    const OfferRequest built = request(1100, 600, 0, {item(kTea, 2, 300)});
    const Json json = built;
    EXPECT_EQ(json.dump(),
              R"({"p_offer_code":"VTO-ABOCID23","p_total_minor":1100,"p_eligible_minor":600,)"
              R"("p_free_item_minor":0,"p_cashier_confirmed":true,"p_items":[{"product_id":)"
              R"("0f8fad5b-d9cb-469f-a165-70867728950e","quantity":2,"unit_price_minor":300}]})");
    EXPECT_EQ(json.get<OfferRequest>(), built);
}

TEST(OfferRequestJson, RefusesWhatCannotBeReplayedExactly) {
    const Json good = request(1100, 600, 0, {item(kTea, 2, 300)});
    for (const auto& [pointer, value] : std::vector<std::pair<std::string, Json>>{
             {"/p_total_minor", 1100.5},
             {"/p_eligible_minor", "600"},
             {"/p_free_item_minor", nullptr},
             {"/p_cashier_confirmed", "true"},
             {"/p_items", Json::object()},
             {"/p_items/0/quantity", 9007199254740992.0},
         }) {
        SCOPED_TRACE(pointer);
        Json bad = good;
        bad[Json::json_pointer(pointer)] = value;
        EXPECT_THROW(static_cast<void>(bad.get<OfferRequest>()), std::exception);
    }
}

} // namespace
} // namespace revodivi::domain
