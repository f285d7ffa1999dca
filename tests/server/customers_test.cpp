#include "support/backend_test.h"

#include <set>

namespace revodivi::gateway::test {
namespace {

class CustomerSearchTest : public BackendTest {
protected:
    Json search(const std::string& query, const Json& afterId = nullptr) {
        return ok("search_universal_pos_customers", {{"p_query", query}, {"p_after_id", afterId}});
    }
};

TEST_F(CustomerSearchTest, FindsByMemberCodeAndPhoneInAnyWrittenForm) {
    const std::string phone = "+97059" + std::to_string(1000000 + std::rand() % 8999999);
    const Customer layla = merchant.addCustomer("Layla Haddad", 2500, phone);
    const std::string national = phone.substr(4); // after +970
    std::string arabicDigits = "+";
    for (char c : phone.substr(1)) {
        static const char* const digits[] = {"٠", "١", "٢", "٣", "٤", "٥", "٦", "٧", "٨", "٩"};
        arabicDigits += digits[c - '0'];
    }
    const std::string code6 = layla.code.substr(3);
    const std::vector<std::string> queries = {layla.code,
                                              "vt" + code6,
                                              "vt-" + code6,
                                              phone,
                                              "00" + phone.substr(1),
                                              "0" + national,
                                              "+970 " + national.substr(0, 2) + " " +
                                                  national.substr(2, 3) + "-" + national.substr(5),
                                              "(+970) " + national,
                                              arabicDigits};
    for (const std::string& query : queries) {
        const Json page = search(query);
        ASSERT_EQ(page.size(), 1U) << query;
        EXPECT_EQ(page[0]["id"], layla.id) << query;
    }
    // A short local suffix is not a national number: it must not list the
    // customers of any merchant whose numbers happen to end that way.
    EXPECT_TRUE(search("0" + national.substr(2)).empty()) << "0" + national.substr(2);
    const Json row = search(layla.code)[0];
    EXPECT_EQ(row["code"], layla.code);
    EXPECT_EQ(row["name"], "Layla Haddad");
    EXPECT_EQ(row["balance"], 2500);
    EXPECT_EQ(row["currency"], "USD");
    EXPECT_EQ(row["redemptionPoints"], 100);
    EXPECT_EQ(row["redemptionValue"], 100);
    EXPECT_EQ(row["minRedeem"].dump(), "1");
    EXPECT_EQ(row["maxRedeem"].dump(), "50");
    EXPECT_TRUE(row["pendingRedemption"].is_null());
    const std::string masked = row["maskedPhone"];
    EXPECT_EQ(masked.find(national.substr(0, 5)), std::string::npos) << masked;
    EXPECT_EQ(masked.substr(0, 4), "+970");
}

TEST_F(CustomerSearchTest, NamesFindOnlyThisMerchantsCustomers) {
    const Customer ours = merchant.addCustomer("Zeynep Unusualname", 10);
    MerchantFixture other(db, http);
    const Customer theirs = other.addCustomer("Zeynep Unusualname", 10);
    const Json page = search("unusualNAME");
    ASSERT_EQ(page.size(), 1U);
    EXPECT_EQ(page[0]["id"], ours.id);
    // A member of another merchant is still found by code, with no points here.
    const Json byCode = search(theirs.code);
    ASSERT_EQ(byCode.size(), 1U);
    EXPECT_EQ(byCode[0]["balance"], 0);
    // Wildcards in a query are plain characters.
    EXPECT_TRUE(search("Zeynep%").empty());
    EXPECT_TRUE(search("x").empty());
}

TEST_F(CustomerSearchTest, PagesOfTwentyContinueAfterTheLastId) {
    std::set<std::string> created;
    for (int i = 0; i < 25; ++i) {
        created.insert(merchant.addCustomer("Pagination Person " + std::to_string(i), i).id);
    }
    const Json first = search("Pagination Person");
    ASSERT_EQ(first.size(), 20U);
    const Json second = search("Pagination Person", first.back()["id"]);
    ASSERT_EQ(second.size(), 5U);
    std::set<std::string> seen;
    for (const Json* page : {&first, &second}) {
        for (const Json& row : *page) {
            seen.insert(row["id"]);
        }
    }
    EXPECT_EQ(seen, created);
    EXPECT_TRUE(search("Pagination Person", second.back()["id"]).empty());
}

TEST_F(CustomerSearchTest, ReservationShowsAsPendingRedemptionAndHoldsItsPoints) {
    const Customer omar = merchant.addCustomer("Omar Saleh", 1200);
    const std::string reservation = merchant.reserve(omar, 500, 400, "2 hours");
    merchant.reserve(omar, 100, 100, "-1 minute"); // expired: neither shown nor held
    const Json row = search(omar.code)[0];
    EXPECT_EQ(row["balance"], 800);
    const Json& pending = row["pendingRedemption"];
    ASSERT_TRUE(pending.is_object());
    EXPECT_EQ(pending["id"], reservation);
    EXPECT_EQ(pending["currency"], "USD");
    EXPECT_EQ(pending["dollar_value"], 500);
    EXPECT_EQ(pending["points"], 400);
    EXPECT_EQ(pending["expires_at"].get<std::string>().back(), 'Z');
}

} // namespace
} // namespace revodivi::gateway::test
