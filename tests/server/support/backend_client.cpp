#include "backend_client.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <QTcpSocket>
#include <QUrl>

#include <cstdlib>

namespace revodivi::gateway::test {

namespace {

constexpr int kTimeoutMs = 30000;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

} // namespace

const BackendEnv& BackendEnv::get() {
    static const BackendEnv env = [] {
        BackendEnv e;
        e.baseUrl = environment("REVODIVI_BACKEND_URL");
        e.anonKey = environment("REVODIVI_ANON_KEY");
        e.databaseUrl = environment("REVODIVI_DATABASE_URL");
        e.pairCode = environment("REVODIVI_PAIR_CODE");
        e.deviceId = environment("REVODIVI_TEST_DEVICE_ID");
        e.deviceToken = environment("REVODIVI_TEST_DEVICE_TOKEN");
        e.merchantId = environment("REVODIVI_DEMO_MERCHANT_ID");
        e.storageDir = environment("REVODIVI_STORAGE_DIR");
        const QUrl url(QString::fromStdString(e.baseUrl));
        e.host = url.host().toStdString();
        e.port = url.port();
        return e;
    }();
    if (env.baseUrl.empty() || env.anonKey.empty() || env.databaseUrl.empty()) {
        ADD_FAILURE() << "run this test through tests/support/with-backend.sh";
    }
    return env;
}

nlohmann::ordered_json HttpAnswer::json() const {
    return nlohmann::ordered_json::parse(body, nullptr, false);
}

HttpClient::HttpClient() = default;
HttpClient::~HttpClient() = default;

bool HttpClient::ensureConnected(std::string& error) {
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState) {
        return true;
    }
    const BackendEnv& env = BackendEnv::get();
    m_socket = std::make_unique<QTcpSocket>();
    m_socket->connectToHost(QString::fromStdString(env.host), static_cast<quint16>(env.port));
    if (!m_socket->waitForConnected(kTimeoutMs)) {
        error = m_socket->errorString().toStdString();
        return false;
    }
    ++m_connectionsOpened;
    return true;
}

std::vector<std::pair<std::string, std::string>> HttpClient::keyHeaders() const {
    const std::string& key = BackendEnv::get().anonKey;
    return {{"apikey", key}, {"Authorization", "Bearer " + key}};
}

std::expected<HttpAnswer, std::string>
HttpClient::request(const std::string& method, const std::string& path, const std::string& body,
                    const std::vector<std::pair<std::string, std::string>>& headers) {
    std::string error;
    if (!ensureConnected(error)) {
        return std::unexpected(error);
    }
    std::string out = method + " " + path + " HTTP/1.1\r\nHost: " + BackendEnv::get().host + "\r\n";
    for (const auto& [name, value] : headers) {
        out += name + ": " + value + "\r\n";
    }
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    m_socket->write(out.data(), static_cast<qint64>(out.size()));
    if (!m_socket->waitForBytesWritten(kTimeoutMs)) {
        return std::unexpected("write failed: " + m_socket->errorString().toStdString());
    }

    QByteArray buffer;
    qsizetype headEnd = -1;
    while ((headEnd = buffer.indexOf("\r\n\r\n")) < 0) {
        if (!m_socket->waitForReadyRead(kTimeoutMs)) {
            m_socket.reset();
            return std::unexpected("connection closed before the answer");
        }
        buffer += m_socket->readAll();
    }
    HttpAnswer answer;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> statusLine = lines.front().trimmed().split(' ');
    answer.status = statusLine.size() > 1 ? statusLine[1].toInt() : 0;
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0) {
            const std::string name = lines[i].left(colon).trimmed().toLower().toStdString();
            answer.headers[name] = lines[i].mid(colon + 1).trimmed().toStdString();
        }
    }
    if (answer.headers.contains("content-length")) {
        length = std::stoll(answer.headers["content-length"]);
    }
    if (method == "HEAD") {
        length = 0;
    }
    while (buffer.size() < headEnd + 4 + length) {
        if (!m_socket->waitForReadyRead(kTimeoutMs)) {
            m_socket.reset();
            return std::unexpected("connection closed inside the answer");
        }
        buffer += m_socket->readAll();
    }
    answer.body = buffer.mid(headEnd + 4, length).toStdString();
    if (answer.headers["connection"] == "close") {
        m_socket.reset();
    }
    return answer;
}

std::expected<HttpAnswer, std::string> HttpClient::rpc(const std::string& name,
                                                       const nlohmann::ordered_json& arguments) {
    auto headers = keyHeaders();
    headers.emplace_back("Content-Type", "application/json");
    headers.emplace_back("Content-Profile", "public");
    headers.emplace_back("X-Client-Info", "revodivi-backend-tests");
    return request("POST", "/rest/v1/rpc/" + name, arguments.dump(), headers);
}

struct Database::Connection {
    PGconn* pg = nullptr;
    ~Connection() { PQfinish(pg); }
};

Database::Database()
    : m_connection(std::make_unique<Connection>()) {
    m_connection->pg = PQconnectdb(BackendEnv::get().databaseUrl.c_str());
    if (PQstatus(m_connection->pg) != CONNECTION_OK) {
        ADD_FAILURE() << "database: " << PQerrorMessage(m_connection->pg);
    }
}

Database::~Database() = default;

std::expected<std::vector<std::vector<std::string>>, std::string>
Database::tryQuery(const std::string& sql, const std::vector<std::string>& parameters) {
    std::vector<const char*> values;
    for (const std::string& parameter : parameters) {
        values.push_back(parameter.c_str());
    }
    PGresult* result = PQexecParams(m_connection->pg, sql.c_str(), static_cast<int>(values.size()),
                                    nullptr, values.data(), nullptr, nullptr, 0);
    std::expected<std::vector<std::vector<std::string>>, std::string> rows;
    const auto status = PQresultStatus(result);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        rows = std::unexpected(std::string(PQresultErrorMessage(result)));
    } else {
        for (int row = 0; row < PQntuples(result); ++row) {
            std::vector<std::string> fields;
            for (int column = 0; column < PQnfields(result); ++column) {
                fields.emplace_back(PQgetvalue(result, row, column));
            }
            rows->push_back(std::move(fields));
        }
    }
    PQclear(result);
    return rows;
}

std::vector<std::vector<std::string>> Database::query(const std::string& sql,
                                                      const std::vector<std::string>& parameters) {
    auto rows = tryQuery(sql, parameters);
    if (!rows) {
        ADD_FAILURE() << "SQL failed: " << rows.error() << "\n" << sql;
        return {};
    }
    return std::move(*rows);
}

std::string Database::scalar(const std::string& sql, const std::vector<std::string>& parameters) {
    const auto rows = query(sql, parameters);
    if (rows.empty() || rows.front().empty()) {
        ADD_FAILURE() << "no value from: " << sql;
        return {};
    }
    return rows.front().front();
}

} // namespace revodivi::gateway::test
