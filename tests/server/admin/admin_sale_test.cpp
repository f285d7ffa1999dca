#include "admin_fixture.h"

#include <functional>

namespace revodivi::admin::test {
namespace {

class SaleVerbs : public AdminTest {
protected:
    void SetUp() override { till = pair(merchant.merchantId); }

    /// Records a sale at the register; answers its id.
    std::string sell(const Customer& customer, long long total, long long discount = 0,
                     const std::function<void(Json&)>& edit = {}) {
        Json sale = gateway::test::makeSale(
            till, gateway::test::newKey(), customer.code,
            customer.id.empty() ? std::nullopt : std::optional(customer.id), total, discount);
        if (edit)
            edit(sale);
        auto [status, answer] = rpc("submit_universal_pos_checkout", till, {{"p_sale", sale}});
        EXPECT_EQ(status, 200) << answer.dump();
        return answer.value("id", "");
    }

    Register till;
};

TEST_F(SaleVerbs, ListAndShowADaysSales) {
    const Customer customer = merchant.addCustomer("Buyer", 0);
    const std::string withLines = sell(customer, 1234, 0, [](Json& sale) {
        sale["occurredAt"] = "2024-05-05T10:00:00Z";
        sale["lineItems"] = Json::array({{{"product_id", nullptr},
                                          {"barcode", "CAT-1"},
                                          {"name", "Coffee"},
                                          {"quantity", 2},
                                          {"unit_price_minor", 500}},
                                         {{"product_id", nullptr},
                                          {"barcode", nullptr},
                                          {"name", "Tea"},
                                          {"quantity", 1},
                                          {"unit_price_minor", 234}}});
    });
    const Customer stranger{.code = "VT-ZZZZZZ"};
    const std::string unclaimed =
        sell(stranger, 500, 0, [](Json& sale) { sale["occurredAt"] = "2024-05-05T23:59:59Z"; });
    sell(customer, 700, 0, [](Json& sale) { sale["occurredAt"] = "2024-05-06T00:00:00Z"; });

    const AdminRun listed = shop({"sale", "list", "--day", "2024-05-05"});
    ASSERT_EQ(listed.status, 0) << ::testing::PrintToString(listed);
    EXPECT_NE(listed.out.find(withLines), std::string::npos);
    EXPECT_NE(listed.out.find(unclaimed), std::string::npos);
    EXPECT_NE(listed.out.find("VT-ZZZZZZ"), std::string::npos);
    EXPECT_NE(listed.out.find("2 sales on 2024-05-05 (UTC), 0 reversed; without those: total "
                              "17.34 USD, discounts 0.00 USD, 12 points awarded, 0 redeemed"),
              std::string::npos)
        << listed.out;
    EXPECT_EQ(shop({"sale", "list", "--day", "2024-05-04"}).out, "no sales on 2024-05-04 (UTC)\n");
    EXPECT_EQ(shop({"sale", "list", "--day", "2024-13-01"}).status, 1);

    const AdminRun shown = shop({"sale", "show", withLines});
    ASSERT_EQ(shown.status, 0) << ::testing::PrintToString(shown);
    for (const std::string& phrase : std::vector<std::string>{
             "status    processed", customer.code + " Buyer", "12 awarded, 0 redeemed",
             "version 1: earning on; 1 points per USD", "  2    Coffee  CAT-1", "5.00        10.00",
             "Tea", "12.34 USD"})
        EXPECT_NE(shown.out.find(phrase), std::string::npos) << phrase << "\n" << shown.out;
    EXPECT_NE(shop({"sale", "show", unclaimed}).out.find("VT-ZZZZZZ (not a member)"),
              std::string::npos);

    gateway::test::MerchantFixture other(db, http);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"sale", "show", "00000000-0000-4000-8000-000000000000"},
          std::vector<std::string>{"sale", "show", "12345"},
          std::vector<std::string>{"sale", "show", withLines, "--merchant", other.merchantId}}) {
        const AdminRun refused = arguments.size() == 5 ? admin(arguments) : shop(arguments);
        EXPECT_EQ(refused.status, 1) << ::testing::PrintToString(refused);
    }
}

struct ReversalCase {
    const char* name;
    long long startBalance;
    long long total;
    long long discount;
    /// The balance set after the sale (points spent meanwhile); -1 keeps it.
    long long spentTo;
    long long balanceAfter;
    long long shortfall;
};

TEST_F(SaleVerbs, AReversalChangesWalletsAsTheRegistersReversalDoes) {
    const ReversalCase cases[] = {
        {"points awarded", 0, 1000, 0, -1, 0, 0},
        {"awarded points spent since", 0, 1000, 0, 3, 0, 7},
        {"points redeemed", 1000, 2000, 500, -1, 1000, 0},
    };
    for (const ReversalCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const Customer atRegister = merchant.addCustomer("Twin A", testCase.startBalance);
        const Customer atOffice = merchant.addCustomer("Twin B", testCase.startBalance);
        std::vector<std::string> sales;
        for (const Customer* customer : {&atRegister, &atOffice}) {
            sales.push_back(sell(*customer, testCase.total, testCase.discount));
            if (testCase.spentTo >= 0)
                db.query("UPDATE revodivi.wallets SET balance = $3 "
                         "WHERE customer_id = $1 AND merchant_id = $2",
                         {customer->id, merchant.merchantId, std::to_string(testCase.spentTo)});
        }
        auto [status, reversed] = rpc("reverse_universal_pos_sale", till,
                                      {{"p_sale_id", sales[0]}, {"p_reason", "Customer returned"}});
        ASSERT_EQ(status, 200) << reversed.dump();
        const AdminRun run = shop({"sale", "reverse", sales[1], "--reason", "Customer returned"});
        ASSERT_EQ(run.status, 0) << ::testing::PrintToString(run);

        EXPECT_EQ(merchant.balance(atRegister), testCase.balanceAfter);
        EXPECT_EQ(merchant.balance(atOffice), testCase.balanceAfter);
        const auto state = [&](const std::string& sale, const Customer& customer) {
            return db.query(
                "SELECT s.status, s.reversal_shortfall, s.reversal_reason, "
                "coalesce((SELECT sum(redeemed_minor) FROM revodivi.daily_redemptions d "
                "  WHERE d.customer_id = $2), 0) "
                "FROM revodivi.sales s WHERE s.id = $1",
                {sale, customer.id});
        };
        EXPECT_EQ(state(sales[0], atRegister), state(sales[1], atOffice));
        EXPECT_EQ(state(sales[1], atOffice)[0][1], std::to_string(testCase.shortfall));
        EXPECT_EQ(db.scalar("SELECT coalesce(reversed_by_device::text, 'office') "
                            "FROM revodivi.sales WHERE id = $1",
                            {sales[1]}),
                  "office");

        const AdminRun again = shop({"sale", "reverse", sales[1], "--reason", "Twice"});
        EXPECT_EQ(again.status, 0);
        EXPECT_NE(again.out.find("was reversed already"), std::string::npos) << again.out;
        EXPECT_EQ(merchant.balance(atOffice), testCase.balanceAfter);
        EXPECT_NE(shop({"sale", "show", sales[1]})
                      .out.find("by the back office: \"Customer "
                                "returned\""),
                  std::string::npos);
    }
}

TEST_F(SaleVerbs, AReversalNeedsAReasonAndASaleOfThisMerchant) {
    const Customer customer = merchant.addCustomer("Keeps points", 0);
    const std::string sale = sell(customer, 1000);
    gateway::test::MerchantFixture other(db, http);
    const std::vector<std::vector<std::string>> refused{
        {"sale", "reverse", sale, "--reason", "ab", "--merchant", merchant.merchantId},
        {"sale", "reverse", sale, "--reason", "Wrong shop", "--merchant", other.merchantId},
        {"sale", "reverse", "00000000-0000-4000-8000-000000000000", "--reason", "Unknown",
         "--merchant", merchant.merchantId},
        {"sale", "reverse", "sale-1", "--reason", "Not an id", "--merchant", merchant.merchantId},
    };
    for (const auto& arguments : refused) {
        SCOPED_TRACE(arguments[4]);
        const AdminRun run = admin(arguments);
        EXPECT_EQ(run.status, 1) << ::testing::PrintToString(run);
    }
    EXPECT_EQ(db.scalar("SELECT status FROM revodivi.sales WHERE id = $1", {sale}), "processed");
    EXPECT_EQ(merchant.balance(customer), 10);
}

} // namespace
} // namespace revodivi::admin::test
