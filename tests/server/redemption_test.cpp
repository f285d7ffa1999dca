#include "support/backend_test.h"

#include <QDateTime>

#include <functional>

namespace revodivi::gateway::test {
namespace {

class RedemptionTest : public BackendTest {
protected:
    HttpAnswer submit(const Json& sale) {
        return call("submit_universal_pos_checkout", reg.args({{"p_sale", sale}}));
    }
    // A sale whose register clock says it happened `daysAgo` days ago
    // (negative: ahead of the server's clock).
    Json saleOccurred(const Customer& customer, int daysAgo, long long discountMinor) {
        Json sale = makeSale(reg, newKey(), customer.code, customer.id, 5000, discountMinor);
        sale["occurredAt"] = QDateTime::currentDateTimeUtc()
                                 .addDays(-daysAgo)
                                 .toString(Qt::ISODateWithMs)
                                 .toStdString();
        return sale;
    }
};

struct RefusalCase {
    const char* name;
    // Prepares the merchant and customer, and gives the sale to submit.
    std::function<Json(MerchantFixture&, const Register&, const Customer&)> prepare;
    const char* message;
};

class RedemptionRefusalTest : public RedemptionTest,
                              public ::testing::WithParamInterface<RefusalCase> {};

// Every refusal carries the exact message the terminal maps to a review
// reason, and takes no points.
TEST_P(RedemptionRefusalTest, RefusesWithTheFixedMessage) {
    const RefusalCase& c = GetParam();
    const Customer customer = merchant.addCustomer("Redeemer", 3000);
    const Json sale = c.prepare(merchant, reg, customer);
    const long long before = merchant.balance(customer);
    const HttpAnswer answer = submit(sale);
    EXPECT_EQ(answer.status, 400) << answer.body;
    EXPECT_EQ(answer.json()["code"], "P0001");
    EXPECT_EQ(answer.json()["message"], c.message);
    EXPECT_EQ(merchant.balance(customer), before);
    EXPECT_TRUE(ok("get_universal_pos_sale_result", {{"p_key", sale["idempotencyKey"]}}).is_null());
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RedemptionRefusalTest,
    ::testing::Values(
        RefusalCase{"Disabled",
                    [](MerchantFixture& m, const Register& r, const Customer& c) {
                        m.setRedemption(100, 100, 100, 5000, 10000, 0, false);
                        return makeSale(r, newKey(), c.code, c.id, 2000, 500);
                    },
                    "Redemption is disabled"},
        RefusalCase{"BelowMinimum",
                    [](MerchantFixture&, const Register& r, const Customer& c) {
                        return makeSale(r, newKey(), c.code, c.id, 2000, 99);
                    },
                    "Redemption amount is outside merchant limits"},
        RefusalCase{"AboveMaximum",
                    [](MerchantFixture& m, const Register& r, const Customer& c) {
                        m.setRedemption(1, 1, 100, 1000);
                        return makeSale(r, newKey(), c.code, c.id, 5000, 1001);
                    },
                    "Redemption amount is outside merchant limits"},
        RefusalCase{"AboveTotal",
                    [](MerchantFixture&, const Register& r, const Customer& c) {
                        return makeSale(r, newKey(), c.code, c.id, 400, 500);
                    },
                    "Redemption exceeds transaction limit"},
        RefusalCase{"AboveShareOfSale",
                    [](MerchantFixture& m, const Register& r, const Customer& c) {
                        m.setRedemption(100, 100, 100, 5000, 5000);
                        return makeSale(r, newKey(), c.code, c.id, 1000, 501);
                    },
                    "Redemption exceeds transaction limit"},
        RefusalCase{"DailyLimit",
                    [](MerchantFixture& m, const Register& r, const Customer& c) {
                        m.setRedemption(1, 1, 100, 5000, 10000, 1500);
                        HttpClient client;
                        const auto first = client.rpc(
                            "submit_universal_pos_checkout",
                            r.args({{"p_sale", makeSale(r, newKey(), c.code, c.id, 5000, 1000)}}));
                        EXPECT_TRUE(first && first->status == 200);
                        return makeSale(r, newKey(), c.code, c.id, 5000, 501);
                    },
                    "Daily redemption limit reached"},
        RefusalCase{"BalanceTooLow",
                    [](MerchantFixture& m, const Register& r, const Customer& c) {
                        m.setRedemption(3, 2, 1, 100000);
                        // 2001 minor units need 3002 points (rounded up); 3000 are there.
                        return makeSale(r, newKey(), c.code, c.id, 5000, 2001);
                    },
                    "Insufficient points"},
        RefusalCase{"TypedDiscountWhileReserved",
                    [](MerchantFixture& m, const Register& r, const Customer& c) {
                        m.reserve(c, 500, 500);
                        return makeSale(r, newKey(), c.code, c.id, 2000, 500);
                    },
                    "Use or cancel the existing redemption first"},
        RefusalCase{"ReservationExpired",
                    [](MerchantFixture& m, const Register& r, const Customer& c) {
                        const std::string id = m.reserve(c, 500, 500, "-1 second");
                        return makeSale(r, newKey(), c.code, c.id, 2000, 500, id);
                    },
                    "Redemption is unavailable; refresh the customer"},
        RefusalCase{"ReservationOfAnotherAmount",
                    [](MerchantFixture& m, const Register& r, const Customer& c) {
                        const std::string id = m.reserve(c, 500, 500);
                        return makeSale(r, newKey(), c.code, c.id, 2000, 400, id);
                    },
                    "Redemption is unavailable; refresh the customer"},
        RefusalCase{"UnverifiedCustomer",
                    [](MerchantFixture&, const Register& r, const Customer&) {
                        return makeSale(r, newKey(), "VT-QQQQQQ", std::nullopt, 2000, 500);
                    },
                    "Redemption is unavailable; refresh the customer"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(RedemptionTest, TypedDiscountTakesRoundedUpPointsAndEarnsNothing) {
    merchant.setRedemption(3, 2, 1, 100000);
    const Customer customer = merchant.addCustomer("Typed", 1000);
    const HttpAnswer answer = submit(makeSale(reg, newKey(), customer.code, customer.id, 2000, 5));
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.json()["redeemed_points"], 8); // 7.5 rounded up
    EXPECT_EQ(answer.json()["points"], 0);
    EXPECT_EQ(merchant.balance(customer), 992);
}

TEST_F(RedemptionTest, ReservationIsUsedOnceWithItsOwnPoints) {
    merchant.setRedemption(100, 100, 100, 200); // the reservation lies outside these limits
    const Customer customer = merchant.addCustomer("Reserved", 1000);
    const std::string reservation = merchant.reserve(customer, 750, 600);
    const HttpAnswer answer =
        submit(makeSale(reg, newKey(), customer.code, customer.id, 3000, 750, reservation));
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.json()["redeemed_points"], 600);
    EXPECT_EQ(merchant.balance(customer), 400);

    const HttpAnswer again =
        submit(makeSale(reg, newKey(), customer.code, customer.id, 3000, 750, reservation));
    EXPECT_EQ(again.status, 400);
    EXPECT_EQ(again.json()["message"], "Redemption is unavailable; refresh the customer");
    EXPECT_EQ(merchant.balance(customer), 400);
}

struct DailyLimitCase {
    const char* name;
    int firstDaysAgo;
    int secondDaysAgo;
};

class DailyLimitTest : public RedemptionTest,
                       public ::testing::WithParamInterface<DailyLimitCase> {};

// The register chooses occurredAt; the limit counts a discount on the day the
// server records it, so a backdated sale cannot take a second day's allowance.
TEST_P(DailyLimitTest, CountsTheDayTheServerRecordsTheRedemption) {
    const DailyLimitCase& c = GetParam();
    merchant.setRedemption(1, 1, 100, 5000, 10000, 1500);
    const Customer customer = merchant.addCustomer("Backdated", 3000);
    const HttpAnswer first = submit(saleOccurred(customer, c.firstDaysAgo, 1000));
    ASSERT_EQ(first.status, 200) << first.body;

    const Json second = saleOccurred(customer, c.secondDaysAgo, 501);
    const HttpAnswer refused = submit(second);
    EXPECT_EQ(refused.status, 400) << refused.body;
    EXPECT_EQ(refused.json()["message"], "Daily redemption limit reached");
    EXPECT_EQ(merchant.balance(customer), 2000);
    EXPECT_TRUE(
        ok("get_universal_pos_sale_result", {{"p_key", second["idempotencyKey"]}}).is_null());
    // What is left of today's allowance is still there.
    EXPECT_EQ(submit(saleOccurred(customer, c.secondDaysAgo, 500)).status, 200);
}

INSTANTIATE_TEST_SUITE_P(OccurredAt, DailyLimitTest,
                         ::testing::Values(DailyLimitCase{"BackdatedAfterToday", 0, 1},
                                           DailyLimitCase{"TodayAfterBackdated", 3, 0},
                                           DailyLimitCase{"BackdatedToTwoOtherDays", 2, 5},
                                           DailyLimitCase{"AheadOfTheServerClock", -1, 0}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(RedemptionTest, ReversingABackdatedRedemptionGivesBackTodaysAllowance) {
    merchant.setRedemption(1, 1, 100, 5000, 10000, 1500);
    const Customer customer = merchant.addCustomer("Reversed", 3000);
    const HttpAnswer backdated = submit(saleOccurred(customer, 2, 1000));
    ASSERT_EQ(backdated.status, 200) << backdated.body;
    ok("reverse_universal_pos_sale",
       {{"p_sale_id", backdated.json()["id"]}, {"p_reason", "wrong customer"}});

    const HttpAnswer today = submit(saleOccurred(customer, 0, 1500));
    EXPECT_EQ(today.status, 200) << today.body;
    EXPECT_EQ(merchant.balance(customer), 1500);
}

} // namespace
} // namespace revodivi::gateway::test
