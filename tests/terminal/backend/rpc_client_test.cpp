#include "terminal/backend/backend_client.h"
#include "terminal/backend/rpc_transport.h"
#include "tests/terminal/backend/scripted_http_server.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>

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

QByteArray nestedArrays(qsizetype depth) {
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

TEST(AnswerReader, RefusesBodiesNestedFarDeeperThanAnyAnswer) {
    // A not-found list this deep was copied once per level, recursively, and
    // overflowed the stack; an answer this deep overflows it at its next copy.
    constexpr qsizetype kHostile = 200000;
    struct Row {
        int status;
        qsizetype depth;
        bool answered;
    };
    for (const Row& row : {Row{200, 64, true}, Row{404, 64, true}, Row{200, kHostile, false},
                           Row{404, kHostile, false}, Row{500, kHostile, false}}) {
        const auto answer = interpretAnswer(row.status, nestedArrays(row.depth));
        EXPECT_EQ(answer.has_value(), row.answered) << row.status << " " << row.depth;
        if (!answer) {
            EXPECT_EQ(answer.error().code, "") << row.status << " " << row.depth;
        }
    }
}

TEST_F(RpcClientTest, AnswerSlowerThanTheLimitFailsWithAnEmptyCode) {
    server.script({200, "[]", 16000});
    const auto result =
        await(client.searchCustomers(kDevice, QStringLiteral("slow"), std::nullopt));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code, "");
    EXPECT_EQ(result.error().message, "The backend did not answer within 15000 ms");
}

/// The failure a call ended with; none when it succeeded.
using Failure = std::optional<BackendError>;

template <typename T> QCoro::Task<Failure> failureOf(QCoro::Task<BackendResult<T>> call) {
    const auto result = co_await std::move(call);
    co_return result ? Failure() : Failure(result.error());
}

/// What `call` ended with, or none when it has not ended within `deadline`:
/// a call that never ends fails the test instead of hanging it.
std::optional<Failure> endedWithin(QCoro::Task<Failure> call, std::chrono::milliseconds deadline) {
    // Shared: a call still running after the deadline writes into it later.
    const auto outcome = std::make_shared<std::optional<Failure>>();
    auto watching = call.then([outcome](Failure failure) { *outcome = std::move(failure); });
    (void)QTest::qWaitFor([&] { return outcome->has_value(); }, static_cast<int>(deadline.count()));
    return *outcome;
}

struct OperationCase {
    const char* name;
    QCoro::Task<Failure> (*start)(const BackendClient&);
};

void PrintTo(const OperationCase& c, std::ostream* out) {
    *out << c.name;
}

// Every operation of the client, those whose procedures have no limit of
// their own (pairing, the bootstrap) included.
const OperationCase kOperations[] = {
    {"PairDevice",
     [](const BackendClient& client) {
         return failureOf(client.pairDevice(QStringLiteral("ABCD-EF12-3456")));
     }},
    {"FetchBootstrap",
     [](const BackendClient& client) { return failureOf(client.fetchBootstrap(kDevice)); }},
    {"SearchCustomers",
     [](const BackendClient& client) {
         return failureOf(client.searchCustomers(kDevice, QStringLiteral("Layla"), std::nullopt));
     }},
    {"FindProduct",
     [](const BackendClient& client) {
         return failureOf(client.findProduct(kDevice, QStringLiteral("6291041500213")));
     }},
    {"SubmitSale",
     [](const BackendClient& client) {
         return failureOf(client.submitSale(kDevice, Json{{"id", "s1"}, {"idempotencyKey", "k1"}}));
     }},
    {"GetSaleResult",
     [](const BackendClient& client) {
         return failureOf(client.getSaleResult(kDevice, QStringLiteral("k1")));
     }},
    {"ListSales",
     [](const BackendClient& client) {
         return failureOf(client.listSales(kDevice, std::nullopt, std::nullopt));
     }},
    {"ReverseRecordedSale",
     [](const BackendClient& client) {
         return failureOf(client.reverseRecordedSale(kDevice, QStringLiteral("s1"),
                                                     QStringLiteral("Wrong customer")));
     }},
    {"CancelSaleRequest",
     [](const BackendClient& client) {
         return failureOf(client.cancelSaleRequest(kDevice, QStringLiteral("k1")));
     }},
    {"CallOfferProcedure",
     [](const BackendClient& client) {
         return failureOf(client.callOfferProcedure(kDevice, OfferProcedure::Confirm,
                                                    Json{{"p_offer_code", "SAVE10"}}));
     }},
};

class EveryOperation : public ::testing::TestWithParam<OperationCase> {
protected:
    ScriptedHttpServer m_server;
    BackendClient m_client{{m_server.baseUrl(), QStringLiteral("anon-key"), 200ms}};
};

TEST_P(EveryOperation, EndsAtTheLimitWhenTheBackendAcceptsAndNeverAnswers) {
    m_server.script({.silent = true});
    const auto ended = endedWithin(GetParam().start(m_client), 5s);
    ASSERT_TRUE(ended.has_value()) << "still waiting for an answer";
    ASSERT_TRUE(ended->has_value()) << "succeeded without an answer";
    EXPECT_EQ((*ended)->code, "") << "no answer: the outcome is unknown";
    EXPECT_EQ((*ended)->message, "The backend did not answer within 200 ms");
    EXPECT_EQ(m_server.requests.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Operations, EveryOperation, ::testing::ValuesIn(kOperations),
                         [](const auto& row) { return std::string(row.param.name); });

struct LostAnswerCase {
    const char* name;
    ScriptedHttpServer::Reply ending;
};

void PrintTo(const LostAnswerCase& c, std::ostream* out) {
    *out << c.name;
}

class LostAnswers : public RpcClientTest, public ::testing::WithParamInterface<LostAnswerCase> {
protected:
    /// Runs `operation` against a server that reads the whole request and
    /// then ends the connection without answering.
    void expectOneArrivalAndNoAnswer(const OperationCase& operation) {
        const std::size_t before = server.requests.size();
        server.script(GetParam().ending);
        const auto ended = endedWithin(operation.start(client), 5s);
        ASSERT_TRUE(ended.has_value()) << operation.name << " is still waiting";
        ASSERT_TRUE(ended->has_value()) << operation.name << " succeeded without an answer";
        EXPECT_EQ((*ended)->code, "") << operation.name;
        EXPECT_FALSE((*ended)->message.empty()) << operation.name;
        EXPECT_EQ(server.requests.size(), before + 1)
            << operation.name << " reached the backend more than once for one call";
    }
};

TEST_P(LostAnswers, LeaveTheTerminalOnceAndFailAsUnanswered) {
    // First over a connection kept alive by an answered call, then over a
    // fresh one; the client goes on answering afterwards.
    server.script({200, "null"});
    ASSERT_TRUE(await(client.getSaleResult(kDevice, QStringLiteral("k0"))).has_value());
    expectOneArrivalAndNoAnswer(kOperations[0]); // pairing: the code is spent only once
    expectOneArrivalAndNoAnswer(kOperations[4]); // a sale: a repeat is the queue's, by key
    server.script({200, "null"});
    EXPECT_TRUE(await(client.getSaleResult(kDevice, QStringLiteral("k0"))).has_value());
    EXPECT_EQ(server.requests.size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Endings, LostAnswers,
                         ::testing::Values(LostAnswerCase{"Reset", {.drop = true}},
                                           LostAnswerCase{"OrderlyClose", {.hangUp = true}}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(RpcClientTest, LargeBodyArrivesWholeWithItsLength) {
    // Several times what the network stack moves in one piece.
    const Json sale = {{"id", "s1"}, {"note", std::string(3 * 1024 * 1024 + 17, 'x')}};
    server.script({200, R"({"status":"processed","points":0,"redeemed_points":0})"});
    const auto result = await(client.submitSale(kDevice, sale));
    ASSERT_TRUE(result.has_value()) << result.error().message;
    ASSERT_EQ(server.requests.size(), 1u);
    const auto& request = server.requests.front();
    EXPECT_EQ(request.headers.at("content-length"), QByteArray::number(request.body.size()));
    EXPECT_EQ(Json::parse(request.body.toStdString()).at("p_sale"), sale);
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
