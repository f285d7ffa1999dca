#include "terminal/domain/manual_product.h"
#include "terminal/domain/offer_request.h"
#include "tests/support/fakes/counting_uuids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace revodivi::domain {
namespace {

const ManualItemFallbackNames kFallback{"Sale", "عملية بيع"};

TEST(FormatUuidV4, SetsVersionAndVariantBits) {
    UuidBytes zero{};
    EXPECT_EQ(formatUuidV4(zero), "00000000-0000-4000-8000-000000000000");
    UuidBytes ones;
    ones.fill(0xFF);
    EXPECT_EQ(formatUuidV4(ones), "ffffffff-ffff-4fff-bfff-ffffffffffff");
    EXPECT_TRUE(isCatalogueItemId(formatUuidV4(ones)));
}

TEST(BuildManualProduct, PricesAndNamesTheItem) {
    revodivi::testing::CountingUuids uuids(0xFF, 0);
    const std::optional<Product> item =
        buildManualProduct("  Gift wrap ", "12.5", "USD", kFallback, uuids);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->id, "manual-ffffffff-ffff-4fff-bfff-ffffffffff00");
    EXPECT_EQ(item->barcode, std::nullopt);
    EXPECT_EQ(item->name, "Gift wrap");
    EXPECT_EQ(item->nameAr, "Gift wrap");
    EXPECT_EQ(item->priceMinor, 1250);
    EXPECT_EQ(item->currency, "USD");
    EXPECT_FALSE(isCatalogueItemId(item->id));

    const std::optional<Product> next = buildManualProduct("", "1", "USD", kFallback, uuids);
    ASSERT_TRUE(next);
    EXPECT_NE(next->id, item->id);
}

TEST(BuildManualProduct, RefusesWhatIsNotAPrice) {
    const std::string name160(160, 'n');
    // Each character outside the BMP is two UTF-16 code units.
    std::string astral;
    for (int index = 0; index < 80; ++index) {
        astral += "\U0001F381";
    }
    struct Case {
        std::string name;
        std::string price;
        std::optional<std::string_view> currency;
        std::optional<double> priceMinor;
        std::string expectedName;
        std::string expectedNameAr;
    };
    const std::vector<Case> cases{
        {"x", "0", "USD", std::nullopt, "", ""},
        {"x", "0.00", "USD", std::nullopt, "", ""},
        {"x", "999999.99", "USD", 99999999, "x", "x"},
        {"x", "1000000", "USD", std::nullopt, "", ""},
        {"x", "99999.999", "JOD", 99999999, "x", "x"},
        {"x", "abc", "USD", std::nullopt, "", ""},
        {"x", "5", std::nullopt, std::nullopt, "", ""},
        {"x", "5", "GBP", std::nullopt, "", ""},
        {"   ", "5", "USD", 500, "Sale", "عملية بيع"},
        {name160, "5", "USD", 500, name160, name160},
        {" " + name160 + " ", "5", "USD", 500, name160, name160},
        {name160 + "n", "5", "USD", std::nullopt, "", ""},
        {astral, "5", "USD", 500, astral, astral},
        {astral + "n", "5", "USD", std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 8) + " " + c.price);
        revodivi::testing::CountingUuids uuids(0xFF, 0);
        const std::optional<Product> item =
            buildManualProduct(c.name, c.price, c.currency, kFallback, uuids);
        ASSERT_EQ(item.has_value(), c.priceMinor.has_value());
        if (item) {
            EXPECT_EQ(item->priceMinor, *c.priceMinor);
            EXPECT_EQ(item->name, c.expectedName);
            EXPECT_EQ(item->nameAr, c.expectedNameAr);
        }
    }
}

} // namespace
} // namespace revodivi::domain
