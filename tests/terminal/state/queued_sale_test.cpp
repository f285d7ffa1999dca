#include "terminal/state/queued_sale.h"

#include <gtest/gtest.h>

namespace revodivi::state {
namespace {

using namespace std::chrono;

/// Hands out 0x00.., 0x01.., ... so ids are predictable.
class CountingUuids final : public domain::UuidSource {
public:
    domain::UuidBytes randomUuidBytes() override {
        domain::UuidBytes bytes{};
        bytes.fill(m_next++);
        return bytes;
    }

private:
    std::uint8_t m_next = 0x11;
};

domain::BasketLine line(std::string id, double price, double quantity,
                        std::string currency = "USD") {
    domain::Product product{.id = std::move(id),
                            .barcode = std::string("629100000001"),
                            .name = "Tea",
                            .nameAr = "شاي",
                            .priceMinor = price,
                            .currency = std::move(currency)};
    return {product, quantity};
}

const sys_time<milliseconds> kInstant{milliseconds(1738314307123)}; // 2025-01-31T09:05:07.123Z

TEST(BuildSaleRecord, BuildsAPendingSaleWithFreshIdsAndOneClockReading) {
    CountingUuids uuids;
    auto manual = line("manual-4a1b", 300, 1);
    manual.product.barcode.reset();
    const auto sale =
        buildSaleRecord({line("p-1", 250, 2), manual}, " vt-abc123 ", "USD", kInstant, uuids);
    ASSERT_TRUE(sale.has_value()) << sale.error();
    EXPECT_EQ(sale->id.size(), 36u);
    EXPECT_TRUE(sale->idempotencyKey.starts_with("revodivi-"));
    EXPECT_EQ(sale->idempotencyKey.size(), 45u);
    EXPECT_NE(sale->idempotencyKey.substr(9), sale->id);
    EXPECT_EQ(sale->totalMinor, 800);
    EXPECT_EQ(sale->occurredAt, "2025-01-31T09:05:07.123Z");
    EXPECT_EQ(sale->createdAt, 1738314307123);
    EXPECT_EQ(sale->status, "pending");

    const Json json = *sale;
    std::vector<std::string> members;
    for (const auto& [key, value] : json.items())
        members.push_back(key);
    EXPECT_EQ(members,
              (std::vector<std::string>{"id", "idempotencyKey", "customerCodeOrPhone", "totalMinor",
                                        "currency", "lineItems", "occurredAt", "createdAt",
                                        "status", "discountMinor", "redemptionId"}))
        << "no customerId member without a verified customer";
    EXPECT_EQ(
        json.at("lineItems").dump(),
        R"([{"product_id":"p-1","barcode":"629100000001","name":"Tea","quantity":2,"unit_price_minor":250},)"
        R"({"product_id":null,"barcode":null,"name":"Tea","quantity":1,"unit_price_minor":300}])");
}

TEST(QueuedSaleJson, CarriesTheCustomerIdOnlyWhenThereIsOne) {
    CountingUuids uuids;
    auto sale = buildSaleRecord({line("p-1", 250, 2)}, "+970591234567", "USD", kInstant, uuids);
    ASSERT_TRUE(sale.has_value()) << sale.error();
    // A customer taken offline has the empty id; the backend refuses "".
    sale->customerId = "";
    EXPECT_FALSE(Json(*sale).contains("customerId"));
    sale->customerId = "c-1";
    EXPECT_EQ(Json(*sale).at("customerId"), "c-1");
}

struct RefusalCase {
    const char* name;
    std::vector<domain::BasketLine> lines;
    const char* currency;
    const char* error;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class BuildSaleRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(BuildSaleRefusals, RefuseWithTheFixedText) {
    CountingUuids uuids;
    const auto sale =
        buildSaleRecord(GetParam().lines, "VT-ABC123", GetParam().currency, kInstant, uuids);
    ASSERT_FALSE(sale.has_value());
    EXPECT_EQ(sale.error(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Baskets, BuildSaleRefusals,
    ::testing::Values(
        RefusalCase{"Empty", {}, "USD", kInvalidBasket},
        RefusalCase{"QuantityZero", {line("p", 100, 0)}, "USD", kInvalidBasket},
        RefusalCase{"Quantity1000", {line("p", 100, 1000)}, "USD", kInvalidBasket},
        RefusalCase{"FractionalQuantity", {line("p", 100, 1.5)}, "USD", kInvalidBasket},
        RefusalCase{"OtherCurrency", {line("p", 100, 1, "EUR")}, "USD", kInvalidBasket},
        RefusalCase{"NegativePrice", {line("p", -1, 1)}, "USD", kInvalidBasket},
        RefusalCase{"UnsupportedCurrency", {line("p", 100, 1, "GBP")}, "GBP", kInvalidBasket},
        RefusalCase{"AllFree", {line("p", 0, 3), line("q", 0, 1)}, "USD", kInvalidSaleTotal},
        RefusalCase{"TotalBeyondSafeInteger",
                    {line("p", 9007199254740991.0, 2)},
                    "USD",
                    kInvalidSaleTotal}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace revodivi::state
