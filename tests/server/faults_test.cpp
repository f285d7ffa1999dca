#include "support/backend_test.h"

#include <QElapsedTimer>

namespace revodivi::gateway::test {
namespace {

class FaultInjectionTest : public BackendTest {
protected:
    void TearDown() override { (void)admin("DELETE", "faults"); }

    HttpAnswer admin(const std::string& method, const std::string& what,
                     const Json& body = Json()) {
        HttpClient client;
        auto answer = client.request(method, "/__revodivi/" + what,
                                     body.is_null() ? "" : body.dump(), client.keyHeaders());
        EXPECT_TRUE(answer.has_value());
        return answer.value_or(HttpAnswer{});
    }
    long long databaseCalls(const std::string& procedure) {
        const Json stats = admin("GET", "stats").json();
        return stats["database_calls"].value(procedure, 0LL);
    }
    long long arrivals(const std::string& procedure) {
        const Json stats = admin("GET", "stats").json();
        return stats["arrivals"].value(procedure, 0LL);
    }
};

TEST_F(FaultInjectionTest, UnavailableAnswers503WithoutCallingTheDatabase) {
    ASSERT_EQ(admin("POST", "faults",
                    {{"procedure", "get_universal_pos_sale_result"},
                     {"fault", "unavailable"},
                     {"count", 2}})
                  .status,
              200);
    const long long before = databaseCalls("get_universal_pos_sale_result");
    for (int i = 0; i < 2; ++i) {
        const HttpAnswer answer = call("get_universal_pos_sale_result", reg.args({{"p_key", "k"}}));
        EXPECT_EQ(answer.status, 503);
        EXPECT_EQ(answer.json()["code"], "PGRST000");
    }
    EXPECT_EQ(databaseCalls("get_universal_pos_sale_result"), before);
    // The third call is served again, and other procedures were never affected.
    EXPECT_EQ(call("get_universal_pos_sale_result", reg.args({{"p_key", "k"}})).status, 200);
    EXPECT_EQ(databaseCalls("get_universal_pos_sale_result"), before + 1);
}

TEST_F(FaultInjectionTest, DropAfterCommitLosesTheAnswerButNotTheSale) {
    ASSERT_EQ(
        admin("POST", "faults",
              {{"procedure", "submit_universal_pos_checkout"}, {"fault", "drop_after_commit"}})
            .status,
        200);
    const Customer customer = merchant.addCustomer("Dropped", 0);
    const std::string key = newKey();
    const Json sale = makeSale(reg, key, customer.code, customer.id, 1500);
    const auto lost = http.rpc("submit_universal_pos_checkout", reg.args({{"p_sale", sale}}));
    EXPECT_FALSE(lost.has_value());
    // Asking by key finds what was committed; sending again changes nothing.
    EXPECT_EQ(ok("get_universal_pos_sale_result", {{"p_key", key}})["points"], 15);
    EXPECT_EQ(ok("submit_universal_pos_checkout", {{"p_sale", sale}})["points"], 15);
    EXPECT_EQ(merchant.balance(customer), 15);
}

TEST_F(FaultInjectionTest, DropConnectionLosesTheRequestBeforeTheProcedureRuns) {
    ASSERT_EQ(admin("POST", "faults",
                    {{"procedure", "pair_universal_pos_device"}, {"fault", "drop_connection"}})
                  .status,
              200);
    const std::string code = merchant.pairCode("Dropped");
    const Json arguments = {{"p_pair_code", code}, {"p_platform", "macos"}};
    const long long arrived = arrivals("pair_universal_pos_device");
    const long long ran = databaseCalls("pair_universal_pos_device");

    const auto lost = http.rpc("pair_universal_pos_device", arguments);
    EXPECT_FALSE(lost.has_value()) << "closed without an answer";
    EXPECT_EQ(arrivals("pair_universal_pos_device"), arrived + 1);
    EXPECT_EQ(databaseCalls("pair_universal_pos_device"), ran) << "the procedure never ran";

    // The code was never spent: the next call pairs with it.
    const HttpAnswer paired = call("pair_universal_pos_device", arguments);
    EXPECT_EQ(paired.status, 200) << paired.body;
    EXPECT_FALSE(paired.json().value("device_token", "").empty()) << paired.body;
    EXPECT_EQ(arrivals("pair_universal_pos_device"), arrived + 2);
    EXPECT_EQ(databaseCalls("pair_universal_pos_device"), ran + 1);
}

TEST_F(FaultInjectionTest, DelayHoldsTheCallAndRateOneHitsEveryCall) {
    ASSERT_EQ(admin("POST", "faults",
                    Json::array({{{"procedure", "find_universal_pos_product"},
                                  {"fault", "delay"},
                                  {"delay_ms", 400},
                                  {"rate", 1.0}}}))
                  .status,
              200);
    for (int i = 0; i < 2; ++i) {
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(call("find_universal_pos_product", reg.args({{"p_barcode", "x"}})).status, 200);
        EXPECT_GE(timer.elapsed(), 400);
    }
    EXPECT_EQ(admin("GET", "faults").json()["faults"].size(), 1U);
    EXPECT_EQ(admin("DELETE", "faults").json()["faults"].size(), 0U);
    EXPECT_EQ(admin("POST", "faults", {{"fault", "explode"}}).status, 400);
}

TEST_F(FaultInjectionTest, MembersOfTheWrongTypeAreRefusedAndTheGatewayStaysUp) {
    const std::vector<std::pair<std::string, Json>> requests = {
        {"faults", {{"fault", "unavailable"}, {"procedure", 7}}},
        {"faults", {{"fault", "unavailable"}, {"count", "two"}}},
        {"faults", {{"fault", true}}},
        {"broadcast", {{"topic", 1}}},
        {"broadcast", {{"event", Json::array()}}},
        {"broadcast", {{"form", nullptr}}},
    };
    for (const auto& [what, body] : requests) {
        EXPECT_EQ(admin("POST", what, body).status, 400) << what << ' ' << body.dump();
    }
    EXPECT_EQ(admin("GET", "faults").json()["faults"], Json::array());
    EXPECT_EQ(call("get_universal_pos_sale_result", reg.args({{"p_key", "k"}})).status, 200);
}

TEST_F(FaultInjectionTest, TestEndpointsNeedTheKey) {
    HttpClient client;
    const auto answer = client.request("GET", "/__revodivi/stats");
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->status, 401);
}

} // namespace
} // namespace revodivi::gateway::test
