#include "support/backend_test.h"

#include <QThread>

namespace revodivi::gateway::test {
namespace {

class GatewayHttpTest : public BackendTest {
protected:
    void expectError(const HttpAnswer& answer, int status, const std::string& code) {
        EXPECT_EQ(answer.status, status) << answer.body;
        EXPECT_EQ(answer.headers.at("content-type"), "application/json; charset=utf-8");
        const Json body = answer.json();
        ASSERT_TRUE(body.is_object()) << answer.body;
        // The four members, in PostgREST's order, absent texts as null.
        std::vector<std::string> members;
        for (const auto& item : body.items()) {
            members.push_back(item.key());
        }
        EXPECT_EQ(members, (std::vector<std::string>{"code", "message", "details", "hint"}));
        EXPECT_EQ(body["code"], code);
        EXPECT_TRUE(body["message"].is_string());
    }
};

TEST_F(GatewayHttpTest, DatabaseErrorsKeepTheirCodeAndMapToPostgrestStatuses) {
    const Customer customer = merchant.addCustomer("Errors", 0);
    // P0001: a redemption refusal, with its message intact.
    HttpAnswer answer = call(
        "submit_universal_pos_checkout",
        reg.args({{"p_sale", makeSale(reg, newKey(), customer.code, customer.id, 1000, 200)}}));
    expectError(answer, 400, "P0001");
    EXPECT_EQ(answer.json()["message"], "Insufficient points");
    EXPECT_TRUE(answer.json()["details"].is_null());
    EXPECT_TRUE(answer.json()["hint"].is_null());

    // Class 23: a key already recorded for another merchant.
    const std::string key = newKey();
    ASSERT_EQ(call("submit_universal_pos_checkout",
                   reg.args({{"p_sale", makeSale(reg, key, customer.code, customer.id, 1000)}}))
                  .status,
              200);
    MerchantFixture other(db, http);
    const Register stranger = other.pairRegister();
    answer = call("cancel_universal_pos_request", stranger.args({{"p_key", key}}));
    expectError(answer, 409, "23505");

    // Class 22: a malformed argument.
    answer = call("list_universal_pos_sales",
                  reg.args({{"p_before", "not a time"}, {"p_before_id", nullptr}}));
    expectError(answer, 400, "22007");

    // Class 28: wrong credentials.
    Register wrong = reg;
    wrong.deviceToken = "wrong";
    expectError(call("get_universal_pos_sale_result", wrong.args({{"p_key", key}})), 403, "28000");
}

TEST_F(GatewayHttpTest, UnknownProcedureOrArgumentsAreNotFound) {
    expectError(call("no_such_procedure", Json::object()), 404, "PGRST202");
    // An extra or a missing key finds no function either.
    expectError(call("get_universal_pos_sale_result", reg.args({{"p_key", "k"}, {"p_extra", 1}})),
                404, "PGRST202");
    expectError(call("get_universal_pos_sale_result", reg.args()), 404, "PGRST202");
}

TEST_F(GatewayHttpTest, RequestsNeedTheAnonymousKeyAndTheExposedSchema) {
    const std::string body = reg.args({{"p_key", "k"}}).dump();
    const std::string path = "/rest/v1/rpc/get_universal_pos_sale_result";
    const std::string key = BackendEnv::get().anonKey;
    HttpAnswer answer = *http.request("POST", path, body, {{"Content-Type", "application/json"}});
    EXPECT_EQ(answer.status, 401);
    answer = *http.request("POST", path, body, {{"apikey", key + "x"}});
    EXPECT_EQ(answer.status, 401);
    answer =
        *http.request("POST", path, body, {{"apikey", key}, {"Authorization", "Bearer other"}});
    expectError(answer, 401, "PGRST301");
    answer = *http.request(
        "POST", path, body,
        {{"apikey", key}, {"Authorization", "Bearer " + key}, {"Content-Profile", "revodivi"}});
    expectError(answer, 406, "PGRST106");
    answer = *http.request("POST", path, "{not json", {{"apikey", key}});
    expectError(answer, 400, "PGRST102");
    // The key alone, without a bearer token, is enough.
    answer = *http.request("POST", path, body, {{"apikey", key}});
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, "null");
}

// Functions made here show the general PostgREST matching: optional
// arguments, overloads, and every kind of answer.
TEST_F(GatewayHttpTest, ArgumentsMatchByTheirNamesAndAnswersTakeTheirForm) {
    db.query("CREATE OR REPLACE FUNCTION public.gateway_probe(p_a text, p_b integer DEFAULT 7) "
             "RETURNS jsonb LANGUAGE sql AS $$ SELECT jsonb_build_object('a', p_a, 'b', p_b) $$");
    db.query("CREATE OR REPLACE FUNCTION public.gateway_probe(p_c text) RETURNS integer "
             "LANGUAGE sql AS $$ SELECT length(p_c) $$");
    db.query("CREATE OR REPLACE FUNCTION public.gateway_rows(p_n integer) RETURNS SETOF integer "
             "LANGUAGE sql AS $$ SELECT generate_series(1, p_n) $$");
    db.query("CREATE OR REPLACE FUNCTION public.gateway_nothing(p_x text) RETURNS void "
             "LANGUAGE sql AS $$ SELECT $$");
    db.query(
        "CREATE OR REPLACE FUNCTION public.gateway_either(p_x text DEFAULT NULL) RETURNS integer "
        "LANGUAGE sql AS $$ SELECT 1 $$");
    db.query("CREATE OR REPLACE FUNCTION public.gateway_either(p_y integer DEFAULT NULL) RETURNS "
             "integer "
             "LANGUAGE sql AS $$ SELECT 2 $$");
    db.query("CREATE OR REPLACE FUNCTION public.gateway_private() RETURNS integer LANGUAGE sql AS "
             "$$ SELECT 1 $$");
    for (const char* grant :
         {"gateway_probe(text, integer)", "gateway_probe(text)", "gateway_rows(integer)",
          "gateway_nothing(text)", "gateway_either(text)", "gateway_either(integer)"}) {
        db.query(std::string("GRANT EXECUTE ON FUNCTION public.") + grant + " TO anon");
    }
    db.query("REVOKE EXECUTE ON FUNCTION public.gateway_private() FROM PUBLIC");
    // As with PostgREST, a schema change is announced on channel pgrst.
    db.query("NOTIFY pgrst, 'reload schema'");
    for (int i = 0; i < 200 && call("gateway_rows", {{"p_n", 1}}).status != 200; ++i) {
        QThread::msleep(50);
    }

    HttpAnswer answer = call("gateway_probe", {{"p_a", "x"}});
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(nlohmann::json::parse(answer.body), nlohmann::json::parse(R"({"a":"x","b":7})"));
    answer = call("gateway_probe", {{"p_a", "x"}, {"p_b", 3}});
    EXPECT_EQ(nlohmann::json::parse(answer.body), nlohmann::json::parse(R"({"a":"x","b":3})"));
    answer = call("gateway_probe", {{"p_a", nullptr}});
    EXPECT_EQ(nlohmann::json::parse(answer.body), nlohmann::json::parse(R"({"a":null,"b":7})"));
    answer = call("gateway_probe", {{"p_c", "four"}});
    EXPECT_EQ(answer.body, "4");
    expectError(call("gateway_probe", {{"p_b", 1}}), 404, "PGRST202");
    EXPECT_EQ(call("gateway_rows", {{"p_n", 3}}).json(), Json::parse("[1,2,3]"));
    EXPECT_EQ(call("gateway_rows", {{"p_n", 0}}).json(), Json::array());
    answer = call("gateway_nothing", {{"p_x", "x"}});
    EXPECT_EQ(answer.status, 204);
    EXPECT_TRUE(answer.body.empty());
    EXPECT_EQ(call("gateway_either", Json::object()).status, 300);
    EXPECT_EQ(call("gateway_either", {{"p_y", 5}}).body, "2");
    expectError(call("gateway_private", Json::object()), 401, "42501");
    answer = call("gateway_probe", {{"p_a", "x"}, {"p_b", "seven"}});
    expectError(answer, 400, "22P02");
}

TEST_F(GatewayHttpTest, DisagreeingContentLengthsAreRefused) {
    HttpClient client;
    const std::string body = reg.args({{"p_key", newKey()}}).dump();
    // The first length is right, so only the check of the others refuses it.
    auto headers = client.keyHeaders();
    headers.emplace_back("Content-Length", std::to_string(body.size()));
    headers.emplace_back("Content-Length", "999");
    const auto answer =
        client.request("POST", "/rest/v1/rpc/get_universal_pos_sale_result", body, headers);
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(answer->status, 400);
}

TEST_F(GatewayHttpTest, OneConnectionCarriesManyRequests) {
    HttpClient client;
    for (int i = 0; i < 5; ++i) {
        const auto answer =
            client.rpc("get_universal_pos_sale_result", reg.args({{"p_key", newKey()}}));
        ASSERT_TRUE(answer.has_value()) << answer.error();
        EXPECT_EQ(answer->status, 200);
        EXPECT_EQ(answer->headers.at("connection"), "keep-alive");
    }
    EXPECT_EQ(client.connectionsOpened(), 1);
}

} // namespace
} // namespace revodivi::gateway::test
