#include "support/backend_test.h"

#include <QDateTime>

namespace revodivi::gateway::test {
namespace {

class SaleTest : public BackendTest {
protected:
    HttpAnswer submit(const Json& sale) {
        return call("submit_universal_pos_checkout", reg.args({{"p_sale", sale}}));
    }
    Json result(const std::string& key) {
        return ok("get_universal_pos_sale_result", {{"p_key", key}});
    }
};

struct AwardCase {
    const char* name;
    const char* pointsPerUnit;
    long long minSpend;
    long long maxPoints;
    const char* bonus; // nullptr: no bonus window
    int bonusStart;    // days from today (UTC)
    int bonusEnd;
    long long total;
    long long points;
};

class PointsAwardTest : public SaleTest, public ::testing::WithParamInterface<AwardCase> {};

TEST_P(PointsAwardTest, ServerRecomputesPointsWithTheTerminalsRule) {
    const AwardCase& c = GetParam();
    merchant.setRule(c.pointsPerUnit, c.minSpend, c.maxPoints,
                     c.bonus ? std::optional<std::string>(c.bonus) : std::nullopt, c.bonusStart,
                     c.bonusEnd);
    const Customer customer = merchant.addCustomer("Award Case", 100);
    const HttpAnswer answer = submit(makeSale(reg, newKey(), customer.code, customer.id, c.total));
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.json()["points"], c.points);
    EXPECT_EQ(answer.json()["redeemed_points"], 0);
    EXPECT_EQ(answer.json()["status"], c.points > 0 ? "processed" : "recorded");
    EXPECT_EQ(merchant.balance(customer), 100 + c.points);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, PointsAwardTest,
    ::testing::Values(AwardCase{"RateOneAndAHalf", "1.5", 0, 0, nullptr, 0, 0, 1234, 18},
                      AwardCase{"RateOneTenthIsExact", "0.1", 0, 0, nullptr, 0, 0, 1000, 1},
                      AwardCase{"BelowMinimumSpend", "1", 500, 0, nullptr, 0, 0, 499, 0},
                      AwardCase{"AtMinimumSpend", "1", 500, 0, nullptr, 0, 0, 500, 5},
                      AwardCase{"InsideBonusWindow", "1.5", 0, 0, "2", -1, 1, 1234, 36},
                      AwardCase{"FractionalMultiplierTruncates", "1", 0, 0, "1.5", -1, 1, 1500, 22},
                      AwardCase{"WindowStartsToday", "1", 0, 0, "2", 0, 5, 1000, 20},
                      AwardCase{"WindowEndsToday", "1", 0, 0, "2", -5, 0, 1000, 20},
                      AwardCase{"WindowEnded", "1", 0, 0, "2", -5, -1, 1000, 10},
                      AwardCase{"WindowNotStarted", "1", 0, 0, "2", 1, 5, 1000, 10},
                      AwardCase{"CappedPerSale", "1", 0, 10, nullptr, 0, 0, 5000, 10},
                      AwardCase{"CapAppliesAfterBonus", "1", 0, 15, "2", -1, 1, 1000, 15}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(SaleTest, DisabledRuleAndUnknownCustomerRecordWithoutPoints) {
    const Customer customer = merchant.addCustomer("No Rule", 0);
    db.query("UPDATE revodivi.loyalty_rules SET enabled = false WHERE merchant_id = $1",
             {merchant.merchantId});
    HttpAnswer answer = submit(makeSale(reg, newKey(), customer.code, customer.id, 5000));
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.json()["status"], "recorded");
    EXPECT_EQ(answer.json()["points"], 0);

    answer = submit(makeSale(reg, newKey(), "VT-ZZZZZZ", std::nullopt, 5000));
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.json()["points"], 0);
    EXPECT_NE(answer.json()["status"], "processed");
}

TEST_F(SaleTest, OfflineSaleByPhoneAwardsThatCustomer) {
    const Customer customer = merchant.addCustomer("By Phone", 0, "+962790001234");
    const HttpAnswer answer = submit(makeSale(reg, newKey(), "+962790001234", std::nullopt, 2000));
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.json()["points"], 20);
    EXPECT_EQ(merchant.balance(customer), 20);
}

// The bonus window follows the day the sale happened, as the register says,
// while the daily redemption limit follows the server's day.
TEST_F(SaleTest, BackdatedSaleEarnsTheBonusOfItsOwnDay) {
    merchant.setRule("1", 0, 0, "2", -3, -2);
    const Customer customer = merchant.addCustomer("Bonus Day", 0);
    Json backdated = makeSale(reg, newKey(), customer.code, customer.id, 1000);
    backdated["occurredAt"] =
        QDateTime::currentDateTimeUtc().addDays(-2).toString(Qt::ISODateWithMs).toStdString();
    const HttpAnswer inWindow = submit(backdated);
    ASSERT_EQ(inWindow.status, 200) << inWindow.body;
    EXPECT_EQ(inWindow.json()["points"], 20);
    const HttpAnswer today = submit(makeSale(reg, newKey(), customer.code, customer.id, 1000));
    ASSERT_EQ(today.status, 200) << today.body;
    EXPECT_EQ(today.json()["points"], 10);
}

TEST_F(SaleTest, RepeatedSubmitAnswersTheFirstResultAndChangesNothing) {
    const Customer customer = merchant.addCustomer("Repeat", 0);
    const std::string key = newKey();
    const Json sale = makeSale(reg, key, customer.code, customer.id, 1234);
    EXPECT_TRUE(result(key).is_null());
    const HttpAnswer first = submit(sale);
    ASSERT_EQ(first.status, 200) << first.body;
    // The repeat may even differ; the key decides.
    Json changed = sale;
    changed["totalMinor"] = 9999;
    changed["lineItems"][0]["unit_price_minor"] = 9999;
    const HttpAnswer second = submit(changed);
    ASSERT_EQ(second.status, 200) << second.body;
    EXPECT_EQ(second.body, first.body);
    EXPECT_EQ(result(key).dump(), first.json().dump());
    EXPECT_EQ(merchant.balance(customer), 12);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM revodivi.sales WHERE idempotency_key = $1", {key}),
              "1");
}

TEST_F(SaleTest, CancelledKeyRefusesLaterSubmitAndRecordedKeyIsNotCancelled) {
    const Customer customer = merchant.addCustomer("Cancel", 0);
    const std::string unsent = newKey();
    Json answer = ok("cancel_universal_pos_request", {{"p_key", unsent}});
    EXPECT_TRUE(answer.contains("cancelled")) << answer.dump();
    const HttpAnswer refused = submit(makeSale(reg, unsent, customer.code, customer.id, 1000));
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.json()["code"], "P0001");
    EXPECT_TRUE(result(unsent).is_null());
    EXPECT_EQ(merchant.balance(customer), 0);

    const std::string sent = newKey();
    ASSERT_EQ(submit(makeSale(reg, sent, customer.code, customer.id, 1000)).status, 200);
    answer = ok("cancel_universal_pos_request", {{"p_key", sent}});
    EXPECT_FALSE(answer.contains("cancelled")) << answer.dump();
    EXPECT_EQ(result(sent)["points"], 10);
}

TEST_F(SaleTest, MalformedOrForeignSalesAreRejected) {
    const Customer customer = merchant.addCustomer("Reject", 0);
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        const char* code;
    };
    const std::vector<Case> cases = {
        {"other currency", [](Json& s) { s["currency"] = "EUR"; }, "P0001"},
        {"total differs from lines", [](Json& s) { s["totalMinor"] = 1001; }, "22023"},
        {"fractional amount", [](Json& s) { s["lineItems"][0]["unit_price_minor"] = 10.5; },
         "22023"},
        {"quantity 1000", [](Json& s) { s["lineItems"][0]["quantity"] = 1000; }, "22023"},
        {"no lines", [](Json& s) { s["lineItems"] = Json::array(); }, "22023"},
        {"another register",
         [](Json& s) { s["deviceId"] = "00000000-0000-4000-8000-000000000000"; }, "P0001"},
        {"bad time", [](Json& s) { s["occurredAt"] = "yesterday"; }, "22007"},
        {"customer id of another code", [](Json& s) { s["customerCodeOrPhone"] = "VT-ZZZZZZ"; },
         "P0001"},
    };
    for (const Case& c : cases) {
        Json sale = makeSale(reg, newKey(), customer.code, customer.id, 1000);
        c.change(sale);
        const HttpAnswer answer = submit(sale);
        EXPECT_EQ(answer.status, 400) << c.name << ": " << answer.body;
        EXPECT_EQ(answer.json()["code"], c.code) << c.name;
        EXPECT_TRUE(result(sale["idempotencyKey"]).is_null()) << c.name;
    }
    EXPECT_EQ(merchant.balance(customer), 0);
}

} // namespace
} // namespace revodivi::gateway::test
