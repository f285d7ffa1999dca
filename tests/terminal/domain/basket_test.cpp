#include "terminal/domain/basket.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace revodivi::domain {
namespace {

Product product(std::string id, double priceMinor = 250) {
    return Product{std::move(id), "4006381333931", "Tea", "شاي", priceMinor, "USD"};
}

std::vector<double> quantities(const Basket& basket) {
    std::vector<double> result;
    for (const BasketLine& line : basket) {
        result.push_back(line.quantity);
    }
    return result;
}

TEST(AddProduct, SameProductRaisesItsLine) {
    const Basket empty;
    const Basket once = addProduct(empty, product("a"));
    const Basket twice = addProduct(once, product("a"));
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(quantities(once), std::vector<double>{1});
    EXPECT_EQ(quantities(twice), std::vector<double>{2});

    // The stored record is kept when the same id comes again with other data.
    Product renamed = product("a", 999);
    renamed.name = "Green tea";
    const Basket thrice = addProduct(twice, renamed);
    EXPECT_EQ(thrice.front().product, product("a"));
    EXPECT_EQ(quantities(thrice), std::vector<double>{3});
}

TEST(AddProduct, StopsAt999) {
    const Basket full{BasketLine{product("a"), 999}, BasketLine{product("b"), 4}};
    EXPECT_EQ(quantities(addProduct(full, product("a"))), (std::vector<double>{999, 4}));
}

TEST(AddProduct, AppendsInOrderUntil100Lines) {
    Basket basket;
    for (int index = 0; index < 100; ++index) {
        basket = addProduct(basket, product("p" + std::to_string(index)));
    }
    ASSERT_EQ(basket.size(), 100u);
    EXPECT_EQ(basket.front().product.id, "p0");
    EXPECT_EQ(basket.back().product.id, "p99");
    EXPECT_EQ(addProduct(basket, product("new")), basket);
    // A product already in a full basket still raises its line.
    EXPECT_EQ(addProduct(basket, product("p5"))[5].quantity, 2);
}

TEST(SetLineQuantity, TruncatesClampsAndRemoves) {
    const Basket basket{BasketLine{product("a"), 3}, BasketLine{product("b"), 1}};
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::string id;
        double requested;
        Basket expected;
    };
    const std::vector<Case> cases{
        {"a", 0, {BasketLine{product("b"), 1}}},
        {"a", -3, {BasketLine{product("b"), 1}}},
        {"a", 0.9, {BasketLine{product("b"), 1}}},
        {"a", 1000, {BasketLine{product("a"), 999}, BasketLine{product("b"), 1}}},
        {"a", 2.7, {BasketLine{product("a"), 2}, BasketLine{product("b"), 1}}},
        {"b", 42, {BasketLine{product("a"), 3}, BasketLine{product("b"), 42}}},
        {"a",
         std::numeric_limits<double>::infinity(),
         {BasketLine{product("a"), 999}, BasketLine{product("b"), 1}}},
        {"missing", 5, basket},
        {"missing", 0, basket},
        {"a", kNaN, basket},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id + " " + std::to_string(c.requested));
        EXPECT_EQ(setLineQuantity(basket, c.id, c.requested), c.expected);
    }
    EXPECT_EQ(quantities(basket), (std::vector<double>{3, 1}));
}

TEST(RemoveLine, DropsEveryLineOfTheId) {
    // A restored draft may hold the same id twice.
    const Basket basket{BasketLine{product("a"), 1}, BasketLine{product("b"), 2},
                        BasketLine{product("a"), 3}};
    EXPECT_EQ(removeLine(basket, "a"), (Basket{BasketLine{product("b"), 2}}));
    EXPECT_EQ(removeLine(basket, "zzz"), basket);
    EXPECT_EQ(basket.size(), 3u);
}

TEST(BasketTotal, SumsPriceTimesQuantity) {
    EXPECT_EQ(basketTotal({}), 0);
    EXPECT_EQ(basketTotal({BasketLine{product("a", 250), 3}, BasketLine{product("b", 1), 999}}),
              1749);
    // Far beyond 2^53 the total is still the nearest double of the exact sum,
    // which every caller's safe-integer check refuses.
    const Basket huge{BasketLine{product("a", 9007199254740991), 999},
                      BasketLine{product("b", 9007199254740991), 999}};
    EXPECT_FALSE(isSafeInteger(basketTotal(huge)));
    EXPECT_GT(basketTotal(huge), 1.7e19);
    // A negative price from a bad record cannot cancel out into a wrong safe total.
    const Basket cancelling{BasketLine{product("a", 9007199254740991), 2},
                            BasketLine{product("b", -9007199254740991), 2},
                            BasketLine{product("c", 3), 1}};
    EXPECT_EQ(basketTotal(cancelling), 3);
    EXPECT_FALSE(isSafeInteger(basketTotal({BasketLine{product("a", 1.5), 1}})));
}

} // namespace
} // namespace revodivi::domain
