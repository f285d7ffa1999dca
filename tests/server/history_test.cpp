#include "support/backend_test.h"

#include <set>

namespace revodivi::gateway::test {
namespace {

class HistoryTest : public BackendTest {
protected:
    std::string submitSale(const Customer& customer, long long total, long long discount = 0) {
        const std::string key = newKey();
        const HttpAnswer answer =
            call("submit_universal_pos_checkout",
                 reg.args({{"p_sale",
                            makeSale(reg, key, customer.code, customer.id, total, discount)}}));
        EXPECT_EQ(answer.status, 200) << answer.body;
        return answer.json().value("id", "");
    }
    Json page(const Json& before, const Json& beforeId) {
        return ok("list_universal_pos_sales", {{"p_before", before}, {"p_before_id", beforeId}});
    }
};

TEST_F(HistoryTest, PagesOfTwentyNewestFirstByTimeAndId) {
    const Customer customer = merchant.addCustomer("History", 0);
    std::set<std::string> created;
    for (int i = 0; i < 25; ++i) {
        created.insert(submitSale(customer, 100 + i));
    }
    const Register other = merchant.pairRegister("Other register");
    ASSERT_EQ(
        call("submit_universal_pos_checkout",
             other.args({{"p_sale", makeSale(other, newKey(), customer.code, customer.id, 999)}}))
            .status,
        200);

    const Json first = page(nullptr, nullptr);
    ASSERT_EQ(first.size(), 20U);
    const Json second = page(first.back()["created_at"], first.back()["id"]);
    ASSERT_EQ(second.size(), 5U);
    EXPECT_TRUE(page(second.back()["created_at"], second.back()["id"]).empty());

    std::set<std::string> seen;
    std::string previous;
    for (const Json* rows : {&first, &second}) {
        for (const Json& row : *rows) {
            const std::string at = row["created_at"];
            if (!previous.empty()) {
                EXPECT_LE(at, previous);
            }
            previous = at;
            seen.insert(row["id"]);
            EXPECT_EQ(row["currency"], "USD");
            EXPECT_TRUE(row["reversed_at"].is_null());
            EXPECT_TRUE(row["total_minor"].is_number_integer());
            EXPECT_TRUE(row["awarded_points"].is_number_integer());
            EXPECT_TRUE(row.contains("redeemed_points"));
        }
    }
    EXPECT_EQ(seen, created); // this register's sales only, each once
}

TEST_F(HistoryTest, ReversalRestoresPointsOnce) {
    const Customer customer = merchant.addCustomer("Reversal", 1000);
    const std::string earned = submitSale(customer, 5000);        // +50
    const std::string redeemed = submitSale(customer, 5000, 300); // -300
    ASSERT_EQ(merchant.balance(customer), 750);

    EXPECT_EQ(ok("reverse_universal_pos_sale",
                 {{"p_sale_id", earned}, {"p_reason", "  refund  "}})["status"],
              "reversed");
    EXPECT_EQ(merchant.balance(customer), 700);
    ok("reverse_universal_pos_sale", {{"p_sale_id", earned}, {"p_reason", "again"}});
    EXPECT_EQ(merchant.balance(customer), 700);
    ok("reverse_universal_pos_sale", {{"p_sale_id", redeemed}, {"p_reason", "mistake"}});
    EXPECT_EQ(merchant.balance(customer), 1000);

    EXPECT_EQ(db.scalar("SELECT reversal_reason FROM revodivi.sales WHERE id = $1", {earned}),
              "refund");
    const Json rows = page(nullptr, nullptr);
    for (const Json& row : rows) {
        EXPECT_FALSE(row["reversed_at"].is_null());
    }
}

TEST_F(HistoryTest, ReversalNeedsAReasonAndASaleOfThisMerchant) {
    const Customer customer = merchant.addCustomer("Reason", 0);
    const std::string sale = submitSale(customer, 1000);
    HttpAnswer answer =
        call("reverse_universal_pos_sale", reg.args({{"p_sale_id", sale}, {"p_reason", " ab "}}));
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.json()["code"], "22023");

    MerchantFixture other(db, http);
    const Register stranger = other.pairRegister();
    answer = call("reverse_universal_pos_sale",
                  stranger.args({{"p_sale_id", sale}, {"p_reason", "not mine"}}));
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.json()["code"], "P0001");
    EXPECT_EQ(merchant.balance(customer), 10);
}

} // namespace
} // namespace revodivi::gateway::test
