#include "admin_fixture.h"

namespace revodivi::admin::test {
namespace {

class RegisterVerbs : public AdminTest {
protected:
    /// What a register's bootstrap call answers: status and error body.
    std::pair<int, Json> bootstrap(const Register& reg) {
        return rpc("get_universal_pos_bootstrap", reg, Json::object());
    }
};

TEST_F(RegisterVerbs, APairCodePairsOneRegisterOnce) {
    const AdminRun issued =
        shop({"register", "pair-code", "--label", "Front counter", "--valid-for", "2h"});
    ASSERT_EQ(issued.status, 0) << ::testing::PrintToString(issued);
    const std::string code = issued.out.substr(0, issued.out.find('\n'));
    ASSERT_EQ(code.size(), 14U) << issued.out;
    EXPECT_NE(issued.out.find(" UTC (2 hours), once, for \"Front counter\""), std::string::npos)
        << issued.out;
    // Only the hash is stored, and the printed expiry is the stored one.
    const auto stored = db.query(
        "SELECT to_char(expires_at, 'YYYY-MM-DD HH24:MI:SS'), "
        "expires_at BETWEEN now() + interval '119 minutes' AND now() + interval '121 minutes' "
        "FROM revodivi.pair_codes WHERE merchant_id = $1 AND device_label = 'Front counter'",
        {merchant.merchantId});
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_NE(issued.out.find("valid until " + stored[0][0] + " UTC"), std::string::npos);
    EXPECT_EQ(stored[0][1], "t");
    EXPECT_EQ(count("SELECT count(*) FROM revodivi.pair_codes "
                    "WHERE code_hash = sha256(convert_to(replace($1, '-', ''), 'UTF8'))",
                    {code}),
              1);

    const auto paired =
        http.rpc("pair_universal_pos_device", {{"p_pair_code", code}, {"p_platform", "macos"}});
    ASSERT_TRUE(paired.has_value());
    ASSERT_EQ(paired->status, 200) << paired->body;
    EXPECT_EQ(paired->json()["device_label"], "Front counter");
    const auto reused =
        http.rpc("pair_universal_pos_device", {{"p_pair_code", code}, {"p_platform", "macos"}});
    EXPECT_EQ(reused->status, 403);

    const AdminRun listed = shop({"register", "list"});
    ASSERT_EQ(listed.status, 0) << ::testing::PrintToString(listed);
    EXPECT_NE(listed.out.find(paired->json()["device_id"].get<std::string>()), std::string::npos);
    EXPECT_NE(listed.out.find("Front counter"), std::string::npos);

    for (const char* validFor : {"8d", "0m", "soon"})
        EXPECT_EQ(shop({"register", "pair-code", "--valid-for", validFor}).status, 1) << validFor;
}

TEST_F(RegisterVerbs, ARevokedRegisterIsRefusedLikeAnUnpairedOne) {
    const Register revoked = pair(merchant.merchantId);
    const Register kept = pair(merchant.merchantId);
    ASSERT_EQ(bootstrap(revoked).first, 200);

    const AdminRun run = shop({"register", "revoke", revoked.deviceId});
    ASSERT_EQ(run.status, 0) << ::testing::PrintToString(run);
    EXPECT_NE(run.out.find("revoked"), std::string::npos);

    Register unknown = revoked;
    unknown.deviceToken = std::string(64, 'a');
    const auto answerRevoked = bootstrap(revoked);
    const auto answerUnknown = bootstrap(unknown);
    EXPECT_EQ(answerRevoked.first, 403);
    EXPECT_EQ(answerRevoked, answerUnknown); // nothing tells a revoked register apart
    auto [status, sale] =
        rpc("submit_universal_pos_checkout", revoked,
            {{"p_sale", gateway::test::makeSale(revoked, gateway::test::newKey(), "VT-AB12CD",
                                                std::nullopt, 100)}});
    EXPECT_EQ(status, 403) << sale.dump();
    EXPECT_EQ(count("SELECT count(*) FROM revodivi.sales WHERE device_id = $1", {revoked.deviceId}),
              0);
    EXPECT_EQ(bootstrap(kept).first, 200);

    const AdminRun again = shop({"register", "revoke", revoked.deviceId});
    EXPECT_EQ(again.status, 0);
    EXPECT_NE(again.out.find("was revoked already"), std::string::npos);
    EXPECT_NE(shop({"register", "list"}).out.find("revoked "), std::string::npos);

    // Another merchant's register cannot be revoked from here.
    gateway::test::MerchantFixture other(db, http);
    const Register foreign = pair(other.merchantId);
    const AdminRun refused = shop({"register", "revoke", foreign.deviceId});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("no register of"), std::string::npos);
    EXPECT_EQ(bootstrap(foreign).first, 200);
    EXPECT_EQ(shop({"register", "revoke", "not-an-id"}).status, 1);
}

} // namespace
} // namespace revodivi::admin::test
