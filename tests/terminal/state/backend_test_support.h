#pragma once

// For tests run through tests/support/with-backend.sh: superuser SQL on the
// reference backend's database, its fault injection, and registers paired
// for one test alone.
#include "terminal/backend/backend_client.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <string>
#include <vector>

namespace revodivi::state::testing {

inline QString environment(const char* name) {
    return qEnvironmentVariable(name);
}

/// Superuser SQL for fixtures and for reading what the backend recorded.
class Database {
public:
    Database()
        : m_connection(PQconnectdb(environment("REVODIVI_DATABASE_URL").toUtf8().constData())) {}
    ~Database() { PQfinish(m_connection); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    [[nodiscard]] bool connected() const { return PQstatus(m_connection) == CONNECTION_OK; }

    /// The rows of a query, each a list of texts (SQL null as "").
    std::vector<std::vector<std::string>> rows(const std::string& sql,
                                               const std::vector<std::string>& parameters = {}) {
        std::vector<const char*> values;
        for (const auto& parameter : parameters)
            values.push_back(parameter.c_str());
        PGresult* result = PQexecParams(m_connection, sql.c_str(), int(values.size()), nullptr,
                                        values.data(), nullptr, nullptr, 0);
        std::vector<std::vector<std::string>> table;
        if (PQresultStatus(result) != PGRES_TUPLES_OK) {
            ADD_FAILURE() << sql << ": " << PQresultErrorMessage(result);
        } else {
            for (int row = 0; row < PQntuples(result); ++row) {
                auto& cells = table.emplace_back();
                for (int column = 0; column < PQnfields(result); ++column)
                    cells.emplace_back(PQgetvalue(result, row, column));
            }
        }
        PQclear(result);
        return table;
    }

    /// The one value of a query that answers one row.
    std::string value(const std::string& sql, const std::vector<std::string>& parameters = {}) {
        const auto table = rows(sql, parameters);
        EXPECT_EQ(table.size(), 1u) << sql;
        return table.size() == 1 && !table[0].empty() ? table[0][0] : std::string();
    }

private:
    PGconn* m_connection;
};

struct TestCustomer {
    std::string id;
    std::string code;
    std::string phone;
    std::int64_t initialBalance = 0;
};

/// A customer of the demo merchant, with a wallet of `balance` points.
inline TestCustomer addCustomer(Database& database, const std::string& code,
                                const std::string& phone, std::int64_t balance) {
    const std::string merchant = environment("REVODIVI_DEMO_MERCHANT_ID").toStdString();
    const std::string id =
        database.value("INSERT INTO revodivi.customers (member_code, name, phone_e164) "
                       "VALUES ($1, 'Test customer', $2) RETURNING id::text",
                       {code, phone});
    database.value("INSERT INTO revodivi.wallets (customer_id, merchant_id, balance) "
                   "VALUES ($1::uuid, $2::uuid, $3::bigint) RETURNING 1",
                   {id, merchant, std::to_string(balance)});
    return {id, code, phone, balance};
}

inline std::int64_t walletBalance(Database& database, const TestCustomer& customer) {
    return std::stoll(database.value(
        "SELECT balance FROM revodivi.wallets WHERE customer_id = $1::uuid AND merchant_id = "
        "$2::uuid",
        {customer.id, environment("REVODIVI_DEMO_MERCHANT_ID").toStdString()}));
}

/// A register of the demo merchant paired for the caller alone, so that
/// every sale recorded for its device is the caller's.
inline backend::DeviceCredentials
pairRegister(Database& database, const backend::BackendClient& client, const std::string& label) {
    const std::string code =
        database.value("SELECT revodivi.create_pair_code($1::uuid, $2)",
                       {environment("REVODIVI_DEMO_MERCHANT_ID").toStdString(), label});
    auto paired = QCoro::waitFor(client.pairDevice(QString::fromStdString(code)));
    EXPECT_TRUE(paired.has_value()) << paired.error().message;
    return paired.value_or(backend::DeviceCredentials{});
}

/// Replaces the gateway's fault rules (POST) or clears them (DELETE).
inline void postFaults(const QByteArray& body, const QByteArray& method = "POST") {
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

} // namespace revodivi::state::testing
