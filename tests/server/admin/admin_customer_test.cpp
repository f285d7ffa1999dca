#include "admin_fixture.h"

#include <QRandomGenerator>

#include <regex>

namespace revodivi::admin::test {
namespace {

/// A member code and a phone number no other test uses.
std::string freshCode() {
    static const char kSymbols[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::string code = "VT-";
    for (int index = 0; index < 6; ++index)
        code += kSymbols[QRandomGenerator::global()->bounded(32)];
    return code;
}

std::string freshPhone() {
    return "+97059" + std::to_string(QRandomGenerator::global()->bounded(1000000, 9999999));
}

class CustomerVerbs : public AdminTest {
protected:
    std::vector<std::vector<std::string>> member(const std::string& code) {
        return db.query("SELECT c.name, coalesce(c.phone_e164, ''), w.balance, c.xmin::text "
                        "FROM revodivi.customers c LEFT JOIN revodivi.wallets w "
                        "ON w.customer_id = c.id AND w.merchant_id = $2 "
                        "WHERE c.member_code = $1",
                        {code, merchant.merchantId});
    }
};

TEST_F(CustomerVerbs, ImportAddsMembersWithWalletsAndChangesNothingTheSecondTime) {
    const std::string layla = freshCode();
    const std::string nour = freshCode();
    const std::string omarPhone = freshPhone();
    const std::string nourPhone = freshPhone();
    const std::string path =
        file("members.csv", "member_code,phone,name\n" + layla + ",,Layla Haddad\n," + omarPhone +
                                ",Omar Saleh\n" + nour + "," + nourPhone + ",نور الهدى\n");
    const AdminRun run = shop({"customer", "import", path});
    ASSERT_EQ(run.status, 0) << ::testing::PrintToString(run);
    EXPECT_NE(run.out.find("3 members; 3 added, 0 joined this shop, 0 changed, 0 unchanged"),
              std::string::npos)
        << run.out;
    const std::string omar =
        db.scalar("SELECT member_code FROM revodivi.customers WHERE phone_e164 = $1", {omarPhone});
    EXPECT_TRUE(std::regex_match(omar, std::regex("VT-[A-HJ-NP-Z2-9]{6}"))) << omar;
    EXPECT_NE(run.out.find(path + ":3: " + omar + " Omar Saleh"), std::string::npos) << run.out;
    const auto laylaRow = member(layla);
    const auto nourRow = member(nour);
    ASSERT_EQ(laylaRow.size(), 1U);
    EXPECT_EQ(laylaRow[0][2], "0");
    ASSERT_EQ(nourRow.size(), 1U);
    EXPECT_EQ(nourRow[0][0], "نور الهدى");
    EXPECT_EQ(nourRow[0][1], nourPhone);

    const AdminRun again = shop({"customer", "import", path});
    ASSERT_EQ(again.status, 0) << ::testing::PrintToString(again);
    EXPECT_NE(again.out.find("0 added, 0 joined this shop, 0 changed, 3 unchanged"),
              std::string::npos)
        << again.out;
    EXPECT_EQ(member(layla), laylaRow);
    EXPECT_EQ(member(nour), nourRow);

    // The register finds an imported member by the code made for it.
    const Register till = pair(merchant.merchantId);
    auto [status, found] = rpc("search_universal_pos_customers", till, {{"p_query", omar}});
    ASSERT_EQ(status, 200);
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0]["name"], "Omar Saleh");
    EXPECT_EQ(found[0]["balance"], 0);
}

TEST_F(CustomerVerbs, MembersOfOtherShopsJoinButKeepTheirDetails) {
    gateway::test::MerchantFixture other(db, http);
    const Customer shared = other.addCustomer("Shared Name", 10, freshPhone());
    const std::string local = freshCode();
    ASSERT_EQ(shop({"customer", "import",
                    file("first.csv", "member_code,name\n" + local + ",Old Name\n")})
                  .status,
              0);

    const AdminRun run = shop({"customer", "import",
                               file("second.csv", "member_code,phone,name\n" + shared.code +
                                                      ",,Shared Name\n" + local + ",,New Name\n")});
    ASSERT_EQ(run.status, 0) << ::testing::PrintToString(run);
    EXPECT_NE(run.out.find("0 added, 1 joined this shop, 1 changed, 0 unchanged"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(member(local)[0][0], "New Name");
    EXPECT_EQ(member(shared.code)[0][2], "0");
    EXPECT_EQ(other.balance(shared), 10);

    const auto before = member(shared.code);
    const AdminRun renamed =
        shop({"customer", "import",
              file("third.csv", "member_code,phone,name\n" + shared.code + ",,Renamed\n")});
    EXPECT_EQ(renamed.status, 1);
    EXPECT_NE(renamed.err.find(":2: member " + shared.code + " is also a customer of another shop"),
              std::string::npos)
        << renamed.err;
    EXPECT_EQ(member(shared.code), before);
}

TEST_F(CustomerVerbs, FileErrorsAndClashesAreReportedTogetherAndNothingIsWritten) {
    const Customer owner = merchant.addCustomer("Phone owner", 0, freshPhone());
    const std::string fresh = freshCode();
    const std::string clash = freshCode();
    const std::string path =
        file("clash.csv", "member_code,phone,name\n" + fresh + ",,Good Row\n" + clash + "," +
                              owner.phone + ",Clash\n,,Nobody\n" + fresh + ",,Twice\n");
    const AdminRun run = shop({"customer", "import", path});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, path + ":3: phone " + owner.phone + " belongs to member " + owner.code +
                           "\n" + path +
                           ":4: give a member code or a phone number, by which a later import "
                           "finds the member again\n" +
                           path + ":5: member code " + fresh + " is on line 2 already\n" +
                           "revodivi-admin: 3 bad lines in " + path + "; nothing was imported\n");
    EXPECT_TRUE(member(fresh).empty());
    EXPECT_TRUE(member(clash).empty());
}

TEST_F(CustomerVerbs, AdjustmentsKeepTheirReasonAndNeverTakeReservedPoints) {
    const Customer customer = merchant.addCustomer("Adjusted", 100, freshPhone());
    merchant.reserve(customer, 30, 30);

    const AdminRun gift =
        shop({"customer", "adjust", customer.code, "+50", "--reason", "Birthday gift"});
    ASSERT_EQ(gift.status, 0) << ::testing::PrintToString(gift);
    EXPECT_EQ(gift.out, customer.code + ": +50 points; balance 150\n");

    const AdminRun tooMuch =
        shop({"customer", "adjust", customer.code, "-121", "--reason", "Correction"});
    EXPECT_EQ(tooMuch.status, 1);
    EXPECT_NE(tooMuch.err.find("has 120 points to take"), std::string::npos) << tooMuch.err;
    EXPECT_EQ(merchant.balance(customer), 150);

    ASSERT_EQ(shop({"customer", "adjust", customer.phone, "-120", "--reason", "Correction"}).status,
              0);
    EXPECT_EQ(merchant.balance(customer), 30);
    EXPECT_EQ(db.query("SELECT points, balance_after, reason FROM revodivi.wallet_adjustments "
                       "WHERE customer_id = $1 ORDER BY created_at",
                       {customer.id}),
              (std::vector<std::vector<std::string>>{{"50", "150", "Birthday gift"},
                                                     {"-120", "30", "Correction"}}));

    const AdminRun shown = shop({"customer", "show", customer.code});
    ASSERT_EQ(shown.status, 0) << ::testing::PrintToString(shown);
    for (const std::string phrase : {"balance    30 points", "reserved   30 points for 0.30 USD",
                                     "available  0 points", "+50", "Birthday gift", "-120"})
        EXPECT_NE(shown.out.find(phrase), std::string::npos) << phrase << "\n" << shown.out;

    const std::vector<std::vector<std::string>> refused{
        {customer.code, "0", "Nothing at all"},    {customer.code, "5", "ab"},
        {customer.code, "five", "Typed in words"}, {"VT-ZZZZZZ", "5", "Unknown member"},
        {"not a code", "5", "Not a code"},
    };
    for (const auto& arguments : refused) {
        SCOPED_TRACE(arguments[0] + " " + arguments[1] + " " + arguments[2]);
        const AdminRun run =
            shop({"customer", "adjust", arguments[0], arguments[1], "--reason", arguments[2]});
        EXPECT_EQ(run.status, 1) << ::testing::PrintToString(run);
    }
    EXPECT_EQ(count("SELECT count(*) FROM revodivi.wallet_adjustments WHERE customer_id = $1",
                    {customer.id}),
              2);

    // A member of another shop gets a wallet here with the points.
    gateway::test::MerchantFixture other(db, http);
    const Customer visitor = other.addCustomer("Visitor", 0);
    ASSERT_EQ(shop({"customer", "adjust", visitor.code, "5", "--reason", "Welcome"}).status, 0);
    EXPECT_EQ(merchant.balance(visitor), 5);
}

} // namespace
} // namespace revodivi::admin::test
