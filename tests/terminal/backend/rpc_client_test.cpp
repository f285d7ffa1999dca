#include "terminal/backend/backend_client.h"
#include "tests/terminal/backend/scripted_http_server.h"

#include <gtest/gtest.h>

#include <QTest>

namespace revodivi::backend {
namespace {

using namespace std::chrono_literals;
using testing::ScriptedHttpServer;

const DeviceCredentials kDevice{.deviceId = "device-1",
                                .deviceToken = "secret-token",
                                .merchantId = "merchant-1",
                                .deviceLabel = "Till 1",
                                .merchantName = std::nullopt};

class RpcClientTest : public ::testing::Test {
protected:
    template <typename T> T await(QCoro::Task<T> task) { return QCoro::waitFor(std::move(task)); }

    ScriptedHttpServer server;
    BackendClient client{{server.baseUrl(), QStringLiteral("anon-key")}};
};

TEST_F(RpcClientTest, SendsTheDocumentedWireForm) {
    server.script({200, R"([])"});
    (void)await(client.searchCustomers(kDevice, QStringLiteral("VT-ABC123"), std::nullopt));
    ASSERT_EQ(server.requests.size(), 1u);
    const auto& request = server.requests.front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/rest/v1/rpc/search_universal_pos_customers");
    EXPECT_EQ(request.headers.at("apikey"), "anon-key");
    EXPECT_EQ(request.headers.at("authorization"), "Bearer anon-key");
    EXPECT_EQ(request.headers.at("content-type"), "application/json");
    EXPECT_EQ(request.headers.at("content-profile"), "public");
    EXPECT_EQ(request.headers.at("x-client-info"), "revodivi-terminal/0.3.18");
    EXPECT_EQ(
        request.body,
        R"({"p_device_id":"device-1","p_device_token":"secret-token","p_query":"VT-ABC123","p_after_id":null})");
}

TEST_F(RpcClientTest, BaseUrlWithoutTrailingSlashReachesTheSamePath) {
    QString base = server.baseUrl();
    base.chop(1);
    BackendClient withoutSlash({base, QStringLiteral("anon-key")});
    server.script({200, "null"});
    (void)await(withoutSlash.getSaleResult(kDevice, QStringLiteral("key-1")));
    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_EQ(server.requests.front().path, "/rest/v1/rpc/get_universal_pos_sale_result");
}

TEST_F(RpcClientTest, SaleIsSentExactlyAsGivenWithMemberOrderKept) {
    const Json sale = Json::parse(
        R"({"id":"s1","idempotencyKey":"k1","customerCodeOrPhone":"VT-ABC123","totalMinor":1250,"currency":"USD","lineItems":[{"product_id":"p","barcode":"1","name":"Tea","quantity":1,"unit_price_minor":1250}],"occurredAt":"2026-12-15T10:00:00.000Z","createdAt":"2026-12-15T10:00:00.000Z","status":"queued","discountMinor":0,"redemptionId":null,"merchantId":"merchant-1","deviceId":"device-1"})");
    server.script({200, R"({"status":"processed","points":12,"redeemed_points":0})"});
    const auto result = await(client.submitSale(kDevice, sale));
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(result->status, "processed");
    EXPECT_EQ(result->points, 12);
    EXPECT_EQ(Json::parse(server.requests.front().body.toStdString()).at("p_sale").dump(),
              sale.dump());
}

TEST_F(RpcClientTest, EmptyAndNotFoundAnswersMeanNothing) {
    server.script({200, ""});
    const auto customers =
        await(client.searchCustomers(kDevice, QStringLiteral("x"), QStringLiteral("c9")));
    ASSERT_TRUE(customers.has_value());
    EXPECT_TRUE(customers->empty());

    server.script({404, "[]"});
    const auto sales = await(client.listSales(kDevice, std::nullopt, std::nullopt));
    ASSERT_TRUE(sales.has_value()) << sales.error().message;
    EXPECT_TRUE(sales->empty());

    server.script({404, ""});
    const auto result = await(client.getSaleResult(kDevice, QStringLiteral("k")));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, std::nullopt);

    server.script({200, "null"});
    const auto product = await(client.findProduct(kDevice, QStringLiteral("000")));
    ASSERT_TRUE(product.has_value());
    EXPECT_EQ(*product, std::nullopt);
}

struct FailureCase {
    const char* name;
    ScriptedHttpServer::Reply reply;
    std::string code;
    std::string message; // empty: any non-empty description
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class RpcFailures : public RpcClientTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(RpcFailures, BecomeTheOneErrorShape) {
    const FailureCase& c = GetParam();
    // Qt resends a request once when a reused connection drops before any
    // answer, so a dropped connection is scripted for the resend too.
    for (int copies = c.reply.drop ? 3 : 1; copies > 0; --copies)
        server.script(c.reply);
    const auto result = await(client.getSaleResult(kDevice, QStringLiteral("k")));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, c.code);
    if (c.message.empty())
        EXPECT_FALSE(result.error().message.empty());
    else
        EXPECT_EQ(result.error().message, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, RpcFailures,
    ::testing::Values(
        FailureCase{
            "ProcedureError",
            {400, R"({"code":"P0001","message":"Insufficient points","details":null,"hint":null})"},
            "P0001",
            "Insufficient points"},
        FailureCase{
            "ForbiddenDevice",
            {403,
             R"({"code":"28000","message":"Device is not authorised","details":null,"hint":null})"},
            "28000",
            "Device is not authorised"},
        FailureCase{"NotJsonBody", {500, "upstream exploded"}, "", "upstream exploded"},
        FailureCase{"NotFoundWithObject",
                    {404, R"({"code":"PGRST202","message":"not found"})"},
                    "PGRST202",
                    "not found"},
        FailureCase{"DroppedConnection", {200, "", 0, true}, "", ""},
        FailureCase{"SuccessThatIsNotJson", {200, "<html>"}, "", ""}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(RpcClientTest, AnswerSlowerThanTheLimitFailsWithAnEmptyCode) {
    server.script({200, "[]", 16000});
    const auto result =
        await(client.searchCustomers(kDevice, QStringLiteral("slow"), std::nullopt));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, "");
    EXPECT_EQ(result.error().message, "The backend did not answer within 15000 ms");
}

TEST_F(RpcClientTest, OfferRefusalsInTheAnswerBecomeFailures) {
    server.script({200, R"({"error":"OFFER_EXPIRED"})"});
    const auto refused = await(
        client.callOfferProcedure(kDevice, OfferProcedure::Inspect, {{"p_offer_code", "SAVE10"}}));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().code, "");
    EXPECT_EQ(refused.error().message, "OFFER_EXPIRED");
    EXPECT_EQ(server.requests.back().path, "/rest/v1/rpc/inspect_revodivi_offer");

    server.script({200, R"({"error":{"reason":"x"},"status":"ok"})"});
    const auto normal = await(client.callOfferProcedure(kDevice, OfferProcedure::GetResult,
                                                        {{"p_idempotency_key", "a1"}}));
    ASSERT_TRUE(normal.has_value()) << "an error member that is not text is a normal result";
    EXPECT_EQ(normal->json.at("status"), "ok");
}

// What a sale result look-up answer says: recorded, not recorded, or neither.
struct SaleLookupCase {
    const char* name;
    ScriptedHttpServer::Reply reply;
    enum { Recorded, NotRecorded, Unreadable } meaning;
};

void PrintTo(const SaleLookupCase& c, std::ostream* out) {
    *out << c.name;
}

class SaleLookups : public RpcClientTest, public ::testing::WithParamInterface<SaleLookupCase> {};

TEST_P(SaleLookups, CountOnlyAnObjectAsRecorded) {
    const SaleLookupCase& c = GetParam();
    server.script(c.reply);
    const auto result = await(client.getSaleResult(kDevice, QStringLiteral("k")));
    switch (c.meaning) {
    case SaleLookupCase::Recorded:
        ASSERT_TRUE(result.has_value()) << result.error().message;
        ASSERT_TRUE(result->has_value());
        EXPECT_EQ((*result)->status, "processed");
        break;
    case SaleLookupCase::NotRecorded:
        ASSERT_TRUE(result.has_value()) << result.error().message;
        EXPECT_EQ(*result, std::nullopt);
        break;
    case SaleLookupCase::Unreadable:
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().code, "") << "an unknown outcome keeps the sale";
        EXPECT_EQ(result.error().message, kUnreadableRecordedResult);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SaleLookups,
    ::testing::Values(
        SaleLookupCase{"Object",
                       {200, R"({"status":"processed","points":3,"redeemed_points":0})"},
                       SaleLookupCase::Recorded},
        SaleLookupCase{"Null", {200, "null"}, SaleLookupCase::NotRecorded},
        SaleLookupCase{"EmptyBody", {200, ""}, SaleLookupCase::NotRecorded},
        SaleLookupCase{"EmptyList", {200, "[]"}, SaleLookupCase::NotRecorded},
        SaleLookupCase{"NotFoundEmptyList", {404, "[]"}, SaleLookupCase::NotRecorded},
        SaleLookupCase{"ListOfOneResult",
                       {200, R"([{"status":"processed","points":3,"redeemed_points":0}])"},
                       SaleLookupCase::Unreadable},
        SaleLookupCase{"NotFoundListOfOne", {404, "[1]"}, SaleLookupCase::Unreadable},
        SaleLookupCase{"Text", {200, R"("processed")"}, SaleLookupCase::Unreadable},
        SaleLookupCase{"Number", {200, "0"}, SaleLookupCase::Unreadable},
        SaleLookupCase{"False", {200, "false"}, SaleLookupCase::Unreadable}),
    [](const auto& row) { return std::string(row.param.name); });

struct PairingCase {
    const char* name;
    const char* body;
    bool pairs;
};

void PrintTo(const PairingCase& c, std::ostream* out) {
    *out << c.name;
}

class Pairing : public RpcClientTest, public ::testing::WithParamInterface<PairingCase> {};

TEST_P(Pairing, AcceptsAnObjectOrAOneElementList) {
    server.script({200, GetParam().body});
    const auto credentials = await(client.pairDevice(QStringLiteral("ABCD-EF12-3456")));
    EXPECT_EQ(Json::parse(server.requests.front().body.toStdString()).dump(),
              R"({"p_pair_code":"ABCD-EF12-3456","p_platform":"macos"})");
    if (!GetParam().pairs) {
        ASSERT_FALSE(credentials.has_value());
        EXPECT_EQ(credentials.error().message, "Pairing did not return device credentials");
        return;
    }
    ASSERT_TRUE(credentials.has_value()) << credentials.error().message;
    EXPECT_EQ(*credentials, (DeviceCredentials{"d1", "t1", "m1", "Till", std::nullopt}));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Pairing,
    ::testing::Values(
        PairingCase{
            "Object",
            R"({"device_id":"d1","device_token":"t1","merchant_id":"m1","device_label":"Till"})",
            true},
        PairingCase{
            "OneElementList",
            R"([{"device_id":"d1","device_token":"t1","merchant_id":"m1","device_label":"Till"}])",
            true},
        PairingCase{"NoToken", R"({"device_id":"d1","merchant_id":"m1","device_label":"Till"})",
                    false},
        PairingCase{"EmptyId", R"({"device_id":"","device_token":"t1"})", false},
        PairingCase{"Null", "null", false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(UnconfiguredClient, FailsBeforeSendingAnything) {
    ScriptedHttpServer server;
    QString insecureRemote = QStringLiteral("http://backend.example.com/");
    for (const BackendConfig& config : {BackendConfig{QString(), QStringLiteral("key")},
                                        BackendConfig{server.baseUrl(), QString()},
                                        BackendConfig{insecureRemote, QStringLiteral("key")}}) {
        BackendClient client(config);
        EXPECT_FALSE(client.isConfigured());
        const auto result = QCoro::waitFor(client.getSaleResult(kDevice, QStringLiteral("k")));
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message, "Revodivi backend is not configured");
        int calls = 0;
        client.subscribeReleases([&calls] { ++calls; })();
    }
    QTest::qWait(50);
    EXPECT_TRUE(server.requests.empty());
}

} // namespace
} // namespace revodivi::backend
