#include "admin_fixture.h"

#include <QUuid>

#include <algorithm>
#include <cctype>

namespace revodivi::admin::test {
namespace {

std::string uniqueName(const std::string& stem) {
    return stem + " " + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8).toStdString();
}

class MerchantVerbs : public AdminTest {};

TEST_F(MerchantVerbs, CreateWritesTheRuleAndTermsTheBackendUses) {
    const std::string name = uniqueName("Corner Shop");
    const AdminRun created = admin({"merchant",
                                    "create",
                                    "--name",
                                    name,
                                    "--currency",
                                    "usd",
                                    "--points-per-unit",
                                    "1.5",
                                    "--min-spend",
                                    "1.00",
                                    "--max-points",
                                    "500",
                                    "--bonus-multiplier",
                                    "2",
                                    "--bonus-from",
                                    "2020-01-01",
                                    "--bonus-to",
                                    "2099-12-31",
                                    "--redeem-points",
                                    "100",
                                    "--redeem-value",
                                    "1",
                                    "--redeem-min",
                                    "1.00",
                                    "--redeem-max",
                                    "50",
                                    "--redeem-share",
                                    "50",
                                    "--redeem-daily-limit",
                                    "100.00"});
    ASSERT_EQ(created.status, 0) << ::testing::PrintToString(created);
    const auto merchantRow =
        db.query("SELECT id, currency FROM revodivi.merchants WHERE name = $1", {name});
    ASSERT_EQ(merchantRow.size(), 1U);
    const std::string id = merchantRow[0][0];
    EXPECT_EQ(merchantRow[0][1], "USD");
    EXPECT_EQ(db.query("SELECT enabled, points_per_currency_unit, min_spend_minor, "
                       "max_points_per_transaction, bonus_enabled, bonus_multiplier, "
                       "bonus_start_date, bonus_end_date, version "
                       "FROM revodivi.loyalty_rules WHERE merchant_id = $1",
                       {id}),
              (std::vector<std::vector<std::string>>{
                  {"t", "1.5", "100", "500", "t", "2", "2020-01-01", "2099-12-31", "1"}}));
    EXPECT_EQ(db.query("SELECT enabled, redemption_points, redemption_value_minor, "
                       "min_redeem_minor, max_redeem_minor, max_transaction_share_bps, "
                       "daily_limit_minor FROM revodivi.redemption_settings "
                       "WHERE merchant_id = $1",
                       {id}),
              (std::vector<std::vector<std::string>>{
                  {"t", "100", "100", "100", "5000", "5000", "10000"}}));
    EXPECT_NE(created.out.find(id), std::string::npos);

    // A 10.00 sale earns 1.5 x 10 x 2 (bonus) = 30 points at a register.
    const Register reg = pair(id);
    const Customer customer = merchant.addCustomer("Rule check", 0);
    auto [status, sale] =
        rpc("submit_universal_pos_checkout", reg,
            {{"p_sale", gateway::test::makeSale(reg, gateway::test::newKey(), customer.code,
                                                customer.id, 1000)}});
    ASSERT_EQ(status, 200) << sale.dump();
    EXPECT_EQ(sale["points"], 30);

    // The same name again, in any case, creates nothing.
    std::string upper = name;
    std::ranges::transform(upper, upper.begin(), ::toupper);
    const AdminRun again = admin({"merchant", "create", "--name", upper, "--currency", "USD"});
    EXPECT_EQ(again.status, 1) << ::testing::PrintToString(again);
    EXPECT_NE(again.err.find("exists already"), std::string::npos);
    EXPECT_EQ(
        count("SELECT count(*) FROM revodivi.merchants WHERE lower(name) = lower($1)", {name}), 1);
}

TEST_F(MerchantVerbs, RuleChangesMakeNewVersionsThatSalesRecord) {
    const Customer customer = merchant.addCustomer("Versions", 0);
    const Register till = pair(merchant.merchantId);
    const std::string before = db.scalar(
        "SELECT version FROM revodivi.loyalty_rules WHERE merchant_id = $1", {merchant.merchantId});
    const AdminRun changed =
        shop({"merchant", "rule", "--points-per-unit", "3", "--max-points", "0"});
    ASSERT_EQ(changed.status, 0) << ::testing::PrintToString(changed);
    const int version = std::stoi(before) + 1;
    EXPECT_NE(changed.out.find("rule version " + std::to_string(version) + " (was " + before),
              std::string::npos)
        << changed.out;

    const AdminRun same = shop({"merchant", "rule", "--points-per-unit", "3.0"});
    ASSERT_EQ(same.status, 0) << ::testing::PrintToString(same);
    EXPECT_NE(same.out.find("rule unchanged, version " + std::to_string(version)),
              std::string::npos)
        << same.out;

    auto [status, sale] =
        rpc("submit_universal_pos_checkout", till,
            {{"p_sale", gateway::test::makeSale(till, gateway::test::newKey(), customer.code,
                                                customer.id, 250)}});
    ASSERT_EQ(status, 200) << sale.dump();
    EXPECT_EQ(sale["points"], 7); // trunc(2.50 x 3)
    EXPECT_EQ(db.scalar("SELECT rule_version FROM revodivi.sales WHERE id = $1",
                        {sale["id"].get<std::string>()}),
              std::to_string(version));

    // Both versions stay readable, and merchant show lists them.
    EXPECT_EQ(count("SELECT count(*) FROM revodivi.loyalty_rule_versions WHERE merchant_id = $1",
                    {merchant.merchantId}),
              version);
    const AdminRun shown = shop({"merchant", "show"});
    ASSERT_EQ(shown.status, 0) << ::testing::PrintToString(shown);
    EXPECT_NE(shown.out.find("rule versions:"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("3 points per USD"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("1 points per USD"), std::string::npos) << shown.out;
}

TEST_F(MerchantVerbs, BadTermsAreRefusedAndNothingIsWritten) {
    const std::string name = uniqueName("Refused");
    const std::vector<std::vector<std::string>> cases{
        {"--currency", "XYZ"},
        {"--currency", "USD", "--bonus-multiplier", "2", "--bonus-from", "2025-02-01"},
        {"--currency", "USD", "--bonus-from", "2025-02-10", "--bonus-to", "2025-02-01"},
        {"--currency", "USD", "--no-bonus", "--bonus-multiplier", "2"},
        {"--currency", "USD", "--points-per-unit", "1,5"},
        {"--currency", "USD", "--min-spend", "1.005"},
        {"--currency", "USD", "--max-points", "-1"},
        {"--currency", "USD", "--redeem-points", "100", "--redeem-value", "1"},
        {"--currency", "USD", "--redeem-points", "100", "--redeem-value", "1", "--redeem-max", "5",
         "--redeem-min", "6"},
        {"--currency", "USD", "--redeem-points", "100", "--redeem-value", "1", "--redeem-max", "5",
         "--redeem-share", "0"},
        {"--currency", "USD", "--loyalty", "maybe"},
    };
    for (const auto& options : cases) {
        SCOPED_TRACE(options.back());
        std::vector<std::string> arguments{"merchant", "create", "--name", name};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const AdminRun run = admin(arguments);
        EXPECT_EQ(run.status, 1) << ::testing::PrintToString(run);
        EXPECT_EQ(std::ranges::count(run.err, '\n'), 1) << run.err;
    }
    EXPECT_EQ(count("SELECT count(*) FROM revodivi.merchants WHERE name = $1", {name}), 0);

    const std::string rule =
        db.scalar("SELECT row(r.*)::text FROM revodivi.loyalty_rules r WHERE merchant_id = $1",
                  {merchant.merchantId});
    EXPECT_EQ(shop({"merchant", "rule", "--bonus-from", "2025-01-01"}).status, 1);
    EXPECT_EQ(shop({"merchant", "rule"}).status, 2);
    EXPECT_EQ(
        db.scalar("SELECT row(r.*)::text FROM revodivi.loyalty_rules r WHERE merchant_id = $1",
                  {merchant.merchantId}),
        rule);
}

TEST_F(MerchantVerbs, MerchantsAreFoundByIdOrUniqueName) {
    const std::string name = uniqueName("Named");
    db.query("UPDATE revodivi.merchants SET name = $2 WHERE id = $1", {merchant.merchantId, name});
    const AdminRun byName = admin({"merchant", "show", "--merchant", name});
    ASSERT_EQ(byName.status, 0) << ::testing::PrintToString(byName);
    EXPECT_NE(byName.out.find(merchant.merchantId), std::string::npos);

    const std::string twin = uniqueName("Twin");
    db.query("INSERT INTO revodivi.merchants (name, currency) VALUES ($1, 'USD'), ($1, 'EUR')",
             {twin});
    const std::vector<std::pair<std::string, std::string>> unknown{
        {"No such shop", "no merchant is named"},
        {"00000000-0000-4000-8000-000000000000", "no merchant has the id"},
        {twin, "2 merchants are named"}};
    const std::vector<std::vector<std::string>> verbs{
        {"merchant", "show"}, {"catalogue", "export"},   {"customer", "show", "VT-AB12CD"},
        {"offer", "list"},    {"register", "pair-code"}, {"sale", "list"}};
    for (const auto& [reference, phrase] : unknown) {
        for (std::vector<std::string> arguments : verbs) {
            SCOPED_TRACE(reference + " " + arguments[0] + " " + arguments[1]);
            arguments.insert(arguments.end(), {"--merchant", reference});
            const AdminRun run = admin(arguments);
            EXPECT_EQ(run.status, 1) << ::testing::PrintToString(run);
            EXPECT_NE(run.err.find(phrase), std::string::npos) << run.err;
            EXPECT_EQ(run.out, "");
        }
    }
    EXPECT_EQ(count("SELECT count(*) FROM revodivi.pair_codes pc JOIN revodivi.merchants m "
                    "ON m.id = pc.merchant_id WHERE m.name = $1",
                    {twin}),
              0);
}

TEST_F(MerchantVerbs, AWrongPasswordIsRefusedWithoutBeingPrinted) {
    std::string url = gateway::test::BackendEnv::get().databaseUrl;
    const std::size_t from = url.find(':', url.find("//")) + 1;
    url.replace(from, url.find('@') - from, "wrong-secret-42");
    const AdminRun run =
        admin({"merchant", "show", "--merchant", merchant.merchantId, "--database", url});
    EXPECT_EQ(run.status, 3) << ::testing::PrintToString(run);
    EXPECT_NE(run.err.find("password authentication failed"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("wrong-secret-42"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

} // namespace
} // namespace revodivi::admin::test
