// The client against the reference backend, started around this test by
// tests/support/with-backend.sh.
#include "terminal/backend/backend_client.h"

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTest>
#include <QUuid>

#include <memory>

namespace revodivi::backend {
namespace {

QString environment(const char* name) {
    return qEnvironmentVariable(name);
}

/// Under with-tls-proxy.sh the backend sits behind a proxy whose certificate
/// a CA made for the run signed: trusted here as a shop's CA would be in the
/// system's store, without touching the machine's.
void trustTheRunsCertificateAuthority() {
    static bool added = false;
    const QString authority = environment("REVODIVI_TLS_CA_FILE");
    if (authority.isEmpty() || added)
        return;
    added = true;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    ASSERT_TRUE(configuration.addCaCertificates(authority)) << authority.toStdString();
    QSslConfiguration::setDefaultConfiguration(configuration);
}

class LiveBackend : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(environment("REVODIVI_BACKEND_URL").isEmpty())
            << "run through with-backend.sh";
        trustTheRunsCertificateAuthority();
    }

    template <typename T> T await(QCoro::Task<T> task) { return QCoro::waitFor(std::move(task)); }

    domain::Customer findCustomer(const QString& query) {
        const auto found = await(client.searchCustomers(registerCredentials, query, std::nullopt));
        EXPECT_TRUE(found.has_value()) << (found ? "" : found.error().message);
        EXPECT_EQ(found.value_or(std::vector<domain::Customer>{}).size(), 1u)
            << query.toStdString();
        return found && !found->empty() ? found->front() : domain::Customer{};
    }

    Json sale(const domain::Customer& customer, std::int64_t discountMinor) {
        const std::string key =
            "revodivi-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        return Json{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
                    {"idempotencyKey", key},
                    {"customerCodeOrPhone", customer.code},
                    {"totalMinor", 2000},
                    {"currency", "USD"},
                    {"lineItems", Json::array({{{"product_id", nullptr},
                                                {"barcode", nullptr},
                                                {"name", "Manual item"},
                                                {"quantity", 1},
                                                {"unit_price_minor", 2000}}})},
                    {"occurredAt", "2026-12-15T10:00:00.000Z"},
                    {"createdAt", 1765792800000},
                    {"status", "pending"},
                    {"customerId", customer.id},
                    {"discountMinor", discountMinor},
                    {"redemptionId", nullptr},
                    {"merchantId", registerCredentials.merchantId},
                    {"deviceId", registerCredentials.deviceId}};
    }

    Json admin(const QByteArray& method, const QString& path, const QByteArray& body = {}) {
        QNetworkRequest request(QUrl(environment("REVODIVI_GATEWAY_ADMIN_URL") + path));
        request.setRawHeader("apikey", environment("REVODIVI_ANON_KEY").toUtf8());
        request.setRawHeader("Content-Type", "application/json");
        const std::unique_ptr<QNetworkReply> reply(
            network.sendCustomRequest(request, method, body));
        EXPECT_TRUE(QTest::qWaitFor([&reply] { return reply->isFinished(); }, 10000));
        EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
        return Json::parse(reply->readAll().toStdString(), nullptr, false);
    }

    void postAdmin(const QString& path, const QByteArray& body) { (void)admin("POST", path, body); }

    /// A count of the gateway's: requests that arrived for `procedure`
    /// ("arrivals") or calls of it that reached the database ("database_calls").
    long long gatewayCount(const char* what, const std::string& procedure) {
        const Json stats = admin("GET", QStringLiteral("stats"));
        return stats.is_object() && stats.contains(what) ? stats[what].value(procedure, 0LL) : -1;
    }

    BackendClient client{{environment("REVODIVI_BACKEND_URL"), environment("REVODIVI_ANON_KEY")}};
    DeviceCredentials registerCredentials{
        .deviceId = environment("REVODIVI_TEST_DEVICE_ID").toStdString(),
        .deviceToken = environment("REVODIVI_TEST_DEVICE_TOKEN").toStdString(),
        .merchantId = environment("REVODIVI_DEMO_MERCHANT_ID").toStdString(),
        .deviceLabel = "Test register",
        .merchantName = std::nullopt};
    QNetworkAccessManager network;
};

TEST_F(LiveBackend, PairsOnceWithTheSeededCodeAndFetchesTheCatalogue) {
    const auto paired = await(client.pairDevice(environment("REVODIVI_PAIR_CODE")));
    ASSERT_TRUE(paired.has_value()) << paired.error().message;
    EXPECT_FALSE(paired->deviceToken.empty());
    EXPECT_EQ(paired->merchantId, registerCredentials.merchantId);

    const auto again = await(client.pairDevice(environment("REVODIVI_PAIR_CODE")));
    ASSERT_FALSE(again.has_value()) << "a pair code pairs once";
    EXPECT_FALSE(again.error().code.empty());

    const auto catalogue = await(client.fetchBootstrap(*paired));
    ASSERT_TRUE(catalogue.has_value()) << catalogue.error().message;
    EXPECT_EQ(catalogue->merchant.name, "VELTO Demo Market");
    EXPECT_EQ(catalogue->merchant.currency, "USD");
    EXPECT_TRUE(catalogue->merchant.active);
    EXPECT_GE(catalogue->products.size(), 20u);
    EXPECT_EQ(catalogue->rule.currencyMinorDigits, 2);
    EXPECT_TRUE(catalogue->rule.enabled);
    EXPECT_EQ(catalogue->rule.pointsPerCurrencyUnit, 1.5);
    for (const auto& product : catalogue->products)
        EXPECT_FALSE(product.nameAr.empty()) << product.id;
}

TEST_F(LiveBackend, WrongTokenIsAnAuthorisationRefusal) {
    DeviceCredentials forged = registerCredentials;
    forged.deviceToken = "not-the-token";
    const auto result = await(client.fetchBootstrap(forged));
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().code.starts_with("28")) << result.error().code;
}

TEST_F(LiveBackend, FindsCustomersByCodeAndByPhoneInAnyForm) {
    const domain::Customer byCode = findCustomer(QStringLiteral("VT-AB12CD"));
    EXPECT_TRUE(byCode.name.starts_with("Layla")) << byCode.name;
    EXPECT_EQ(byCode.currency, "USD");
    const domain::Customer byPhone = findCustomer(QStringLiteral("00970 59 123 4567"));
    EXPECT_EQ(byPhone.id, byCode.id);

    const auto product =
        await(client.findProduct(registerCredentials, QStringLiteral("6291041500213")));
    ASSERT_TRUE(product.has_value());
    ASSERT_TRUE(product->has_value());
    EXPECT_EQ((*product)->currency, "USD");
    const auto missing =
        await(client.findProduct(registerCredentials, QStringLiteral("0000000000000")));
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(*missing, std::nullopt);
}

TEST_F(LiveBackend, CheckoutIsRecordedOnceUnderItsKey) {
    const domain::Customer before = findCustomer(QStringLiteral("VT-ZK81TT"));
    const Json checkout = sale(before, 0);
    const auto first = await(client.submitSale(registerCredentials, checkout));
    ASSERT_TRUE(first.has_value()) << first.error().message;
    EXPECT_EQ(first->status, "processed");
    EXPECT_GT(first->points, 0);

    const auto repeated = await(client.submitSale(registerCredentials, checkout));
    ASSERT_TRUE(repeated.has_value()) << repeated.error().message;
    EXPECT_EQ(repeated->points, first->points);
    const auto asked = await(client.getSaleResult(
        registerCredentials,
        QString::fromStdString(checkout.at("idempotencyKey").get<std::string>())));
    ASSERT_TRUE(asked.has_value() && asked->has_value());
    EXPECT_EQ((*asked)->points, first->points);

    const domain::Customer after = findCustomer(QStringLiteral("VT-ZK81TT"));
    EXPECT_EQ(after.balance, before.balance + first->points) << "points awarded once";

    const auto unknown =
        await(client.getSaleResult(registerCredentials, QStringLiteral("revodivi-unknown")));
    ASSERT_TRUE(unknown.has_value());
    EXPECT_EQ(*unknown, std::nullopt);

    const auto history = await(client.listSales(registerCredentials, std::nullopt, std::nullopt));
    ASSERT_TRUE(history.has_value()) << history.error().message;
    ASSERT_FALSE(history->empty());
    EXPECT_EQ(history->front().total_minor, 2000);
}

TEST_F(LiveBackend, RequestWhoseConnectionIsLostReachesTheBackendOnce) {
    const std::string procedure = "submit_universal_pos_checkout";
    postAdmin(QStringLiteral("faults"),
              R"({"procedure":"submit_universal_pos_checkout","fault":"drop_connection"})");
    const long long arrived = gatewayCount("arrivals", procedure);
    const long long ran = gatewayCount("database_calls", procedure);
    const Json checkout = sale(findCustomer(QStringLiteral("VT-AB12CD")), 0);

    const auto lost = await(client.submitSale(registerCredentials, checkout));
    ASSERT_FALSE(lost.has_value()) << "answered although the connection was closed";
    EXPECT_EQ(lost.error().code, "") << "no answer: the outcome is unknown";
    EXPECT_EQ(gatewayCount("arrivals", procedure), arrived + 1) << "sent more than once";
    EXPECT_EQ(gatewayCount("database_calls", procedure), ran);

    // Sending again is the queue's to do, under the sale's key.
    const auto sent = await(client.submitSale(registerCredentials, checkout));
    ASSERT_TRUE(sent.has_value()) << sent.error().message;
    EXPECT_EQ(gatewayCount("arrivals", procedure), arrived + 2);
}

TEST_F(LiveBackend, RedemptionRefusalReachesTheCallerIntact) {
    const domain::Customer poor = findCustomer(QStringLiteral("VT-9PLM4R"));
    ASSERT_LT(poor.balance, 100);
    const auto refused = await(client.submitSale(registerCredentials, sale(poor, 100)));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().code, "P0001");
    EXPECT_EQ(refused.error().message, "Insufficient points");
}

TEST_F(LiveBackend, OfferRefusalsArriveAsAnErrorMember) {
    const auto missing = await(client.callOfferProcedure(
        registerCredentials, OfferProcedure::Inspect, {{"p_offer_code", "VTO-NOSUCH99"}}));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().code, "");
    EXPECT_TRUE(missing.error().message.starts_with("OFFER_")) << missing.error().message;

    const auto details = await(client.callOfferProcedure(
        registerCredentials, OfferProcedure::Inspect, {{"p_offer_code", "VTO-PCTCAT22"}}));
    ASSERT_TRUE(details.has_value()) << details.error().message;
    EXPECT_EQ(details->json.at("terms").at("kind"), "percentage");
}

TEST_F(LiveBackend, ReleaseHandlerRunsAfterJoinAndForEachPublishedRelease) {
    int calls = 0;
    auto unsubscribe = client.subscribeReleases([&calls] { ++calls; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls == 1; }, 10000)) << "after the join";
    for (const char* form : {"text", "binary"}) {
        const int before = calls;
        postAdmin(
            QStringLiteral("broadcast"),
            QByteArray(
                R"({"topic":"velto-terminal-production-updates","event":"release","payload":{"version":"0.3.19"},"form":")") +
                form + "\"}");
        ASSERT_TRUE(QTest::qWaitFor([&] { return calls == before + 1; }, 10000)) << form;
    }
    unsubscribe();
}

} // namespace
} // namespace revodivi::backend
