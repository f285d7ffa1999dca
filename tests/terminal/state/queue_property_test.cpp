// End to end: the sale queue over the host's encrypted store (private
// keyring) against the reference backend (with-backend.sh) while the backend
// drops answers after committing, times out, is unavailable or refuses.
#include "terminal/state/queued_sale.h"
#include "tests/terminal/state/queue_test_support.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <iostream>
#include <random>
#include <set>

namespace revodivi::state {
namespace {

using namespace testing;
using namespace std::chrono;

QString environment(const char* name) {
    return qEnvironmentVariable(name);
}

/// Superuser SQL for fixtures and for reading what the backend recorded.
class Database {
public:
    Database()
        : m_connection(PQconnectdb(environment("REVODIVI_DATABASE_URL").toUtf8().constData())) {}
    ~Database() { PQfinish(m_connection); }

    [[nodiscard]] bool connected() const { return PQstatus(m_connection) == CONNECTION_OK; }

    std::string value(const std::string& sql, const std::vector<std::string>& parameters = {}) {
        std::vector<const char*> values;
        for (const auto& parameter : parameters)
            values.push_back(parameter.c_str());
        PGresult* result = PQexecParams(m_connection, sql.c_str(), int(values.size()), nullptr,
                                        values.data(), nullptr, nullptr, 0);
        const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1;
        EXPECT_TRUE(ok) << sql << ": " << PQresultErrorMessage(result);
        std::string text = ok ? PQgetvalue(result, 0, 0) : "";
        PQclear(result);
        return text;
    }

private:
    PGconn* m_connection;
};

/// The real backend, with every call counted by phase.
class CountingBackend final : public SaleBackend {
public:
    explicit CountingBackend(const backend::BackendClient& client)
        : m_inner(client) {}

    QCoro::Task<backend::BackendResult<std::optional<SaleResult>>>
    check(DeviceCredentials credentials, std::string key) override {
        return m_inner.check(std::move(credentials), std::move(key));
    }

    QCoro::Task<backend::BackendResult<SaleResult>> send(DeviceCredentials credentials,
                                                         Json sale) override {
        if (backgroundPhase && sale.value("discountMinor", 0) != 0)
            ++discountedSendsInBackground;
        return m_inner.send(std::move(credentials), std::move(sale));
    }

    bool backgroundPhase = false;
    int discountedSendsInBackground = 0;

private:
    ClientSaleBackend m_inner;
};

class SystemUuids final : public domain::UuidSource {
public:
    domain::UuidBytes randomUuidBytes() override {
        domain::UuidBytes bytes;
        for (auto& byte : bytes)
            byte = static_cast<std::uint8_t>(m_random());
        return bytes;
    }

private:
    std::mt19937 m_random{std::random_device{}()};
};

void postFaults(const QByteArray& body, const QByteArray& method = "POST") {
    QNetworkAccessManager network;
    QNetworkRequest request(
        QUrl(environment("REVODIVI_GATEWAY_ADMIN_URL") + QStringLiteral("faults")));
    request.setRawHeader("apikey", environment("REVODIVI_ANON_KEY").toUtf8());
    request.setRawHeader("Content-Type", "application/json");
    QNetworkReply* reply = network.sendCustomRequest(request, method, body);
    ASSERT_TRUE(QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000));
    ASSERT_EQ(reply->error(), QNetworkReply::NoError) << reply->readAll().toStdString();
    delete reply;
}

struct Customer {
    std::string id;
    std::string code;
    std::int64_t initialBalance;
};

TEST(QueueProperty, EverySaleIsRecordedOnceOrHeldForReview) {
    ASSERT_FALSE(environment("REVODIVI_BACKEND_URL").isEmpty()) << "run through with-backend.sh";
    Database database;
    ASSERT_TRUE(database.connected());
    const std::string merchant = environment("REVODIVI_DEMO_MERCHANT_ID").toStdString();
    std::vector<Customer> customers;
    for (const auto& [code, balance] : std::vector<std::pair<std::string, std::int64_t>>{
             {"VT-PROPA1", 1000000}, {"VT-PROPB2", 0}}) {
        const std::string id = database.value("INSERT INTO revodivi.customers (member_code, name) "
                                              "VALUES ($1, 'Property test') RETURNING id::text",
                                              {code});
        database.value("INSERT INTO revodivi.wallets (customer_id, merchant_id, balance) "
                       "VALUES ($1::uuid, $2::uuid, $3::bigint) RETURNING 1",
                       {id, merchant, std::to_string(balance)});
        customers.push_back({id, code, balance});
    }

    RealHost host;
    backend::BackendClient client(
        {environment("REVODIVI_BACKEND_URL"), environment("REVODIVI_ANON_KEY")});
    CountingBackend backend(client);
    SaleQueue queue(host.store, backend);
    const DeviceCredentials credentials{
        .deviceId = environment("REVODIVI_TEST_DEVICE_ID").toStdString(),
        .deviceToken = environment("REVODIVI_TEST_DEVICE_TOKEN").toStdString(),
        .merchantId = merchant,
        .deviceLabel = "Property register",
        .merchantName = {}};

    postFaults(R"([
        {"procedure": "submit_universal_pos_checkout", "fault": "drop_after_commit", "rate": 0.2},
        {"procedure": "submit_universal_pos_checkout", "fault": "unavailable", "rate": 0.1},
        {"procedure": "get_universal_pos_sale_result", "fault": "unavailable", "rate": 0.15},
        {"procedure": "submit_universal_pos_checkout", "fault": "delay", "delay_ms": 16000, "count": 2}])");

    SystemUuids uuids;
    std::mt19937 random(20261215);
    std::map<std::string, bool> discountedByKey;
    std::map<std::string, std::string> customerByKey;
    int refusedOnPurpose = 0;
    int slowCheckouts = 0;
    for (int index = 0; index < 300; ++index) {
        const bool discounted = index % 3 == 0;
        // Every twentieth sale without discount is in a currency the store
        // does not take: the backend refuses it.
        const bool foreignCurrency = !discounted && index % 20 == 1;
        const std::string currency = foreignCurrency ? "EUR" : "USD";
        const Customer& customer = customers[discounted ? 0 : index % 2];
        domain::Product item{.id = "manual-" + std::to_string(index),
                             .barcode = std::nullopt,
                             .name = "Item",
                             .nameAr = "صنف",
                             .priceMinor =
                                 double(std::uniform_int_distribution(1000, 5000)(random)),
                             .currency = currency};
        auto built = buildSaleRecord({{item, 1}}, customer.code, currency,
                                     time_point_cast<milliseconds>(system_clock::now()), uuids);
        ASSERT_TRUE(built.has_value()) << built.error();
        built->customerId = customer.id;
        built->discountMinor = discounted ? 100 : 0;
        const Json sale = *built;
        discountedByKey[built->idempotencyKey] = discounted;
        customerByKey[built->idempotencyKey] = customer.id;
        refusedOnPurpose += foreignCurrency;

        ASSERT_TRUE(QCoro::waitFor(queue.enqueue(sale, credentials)).has_value());
        // A checkout processes its sale once, explicitly.
        const auto started = steady_clock::now();
        const auto processed = QCoro::waitFor(queue.process(credentials, sale, true));
        slowCheckouts += steady_clock::now() - started > 10s;
        ASSERT_TRUE(processed.has_value()) << processed.error();
    }

    postFaults({}, "DELETE");
    backend.backgroundPhase = true;
    QueueDocument previous;
    int flushes = 0;
    for (; flushes < 10; ++flushes) {
        auto flushed = QCoro::waitFor(queue.flush(credentials));
        ASSERT_TRUE(flushed.has_value()) << flushed.error();
        if (flushes > 0 && *flushed == previous)
            break;
        previous = std::move(*flushed);
    }

    std::map<std::string, Json> queued;
    for (const Json& entry : previous)
        queued[entry.at("idempotencyKey").get<std::string>()] = entry;

    int recordedPlain = 0, recordedDiscounted = 0, heldRejected = 0, heldDiscounted = 0;
    for (const auto& [key, discounted] : discountedByKey) {
        const int rows = std::stoi(database.value(
            "SELECT count(*) FROM revodivi.sales WHERE idempotency_key = $1", {key}));
        ASSERT_LE(rows, 1) << key;
        const auto entry = queued.find(key);
        ASSERT_TRUE(rows == 1 || entry != queued.end())
            << "missing from both the queue and the backend: " << key;
        if (entry != queued.end()) {
            EXPECT_EQ(entry->second.at("status"), "needs_review") << key;
            const std::string reason = entry->second.value("reviewReason", "");
            if (discounted) {
                EXPECT_TRUE(reason == "discount_unconfirmed" || reason.starts_with("redemption_"))
                    << reason;
                ++heldDiscounted;
            } else {
                EXPECT_EQ(rows, 0) << "a recorded sale without discount left the queue";
                EXPECT_EQ(reason, "server_rejected") << key;
                ++heldRejected;
            }
        } else {
            ++(discounted ? recordedDiscounted : recordedPlain);
        }
    }
    EXPECT_EQ(backend.discountedSendsInBackground, 0);
    EXPECT_EQ(heldRejected, refusedOnPurpose) << "only the sales the backend refuses are held";

    for (const Customer& customer : customers) {
        const std::int64_t balance =
            std::stoll(database.value("SELECT balance FROM revodivi.wallets WHERE customer_id = "
                                      "$1::uuid AND merchant_id = $2::uuid",
                                      {customer.id, merchant}));
        const std::int64_t net = std::stoll(database.value(
            "SELECT coalesce(sum(awarded_points) - sum(redeemed_points), 0) FROM revodivi.sales "
            "WHERE customer_id = $1::uuid",
            {customer.id}));
        EXPECT_EQ(balance - customer.initialBalance, net)
            << "points awarded once per recorded sale";
    }

    std::cout << "sales 300: recorded without discount " << recordedPlain
              << ", recorded with discount " << recordedDiscounted << ", held as rejected "
              << heldRejected << ", discounted held for review " << heldDiscounted
              << ", checkouts that timed out " << slowCheckouts << ", background flushes "
              << flushes + 1 << '\n';
}

} // namespace
} // namespace revodivi::state
