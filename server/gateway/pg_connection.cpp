#include "gateway/pg_connection.h"

#include <libpq-fe.h>

#include <QSocketNotifier>

namespace revodivi::gateway {

namespace {

std::string field(const PGresult* result, int code) {
    const char* value = PQresultErrorField(result, code);
    return value ? std::string(value) : std::string();
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

} // namespace

PgConnection::PgConnection(PGconn* connection, std::string conninfo, std::string role)
    : m_connection(connection)
    , m_conninfo(std::move(conninfo))
    , m_role(std::move(role)) {}

PgConnection::~PgConnection() {
    m_readNotifier.reset();
    m_writeNotifier.reset();
    if (m_lastResult) {
        PQclear(m_lastResult);
    }
    PQfinish(m_connection);
}

std::expected<std::unique_ptr<PgConnection>, std::string>
PgConnection::open(const std::string& conninfo, const std::string& role,
                   const std::string& applicationName) {
    // The connection string is expanded first; the name given here, after
    // it, wins over one the string may carry.
    const char* keywords[] = {"dbname", applicationName.empty() ? nullptr : "application_name",
                              nullptr};
    const char* values[] = {conninfo.c_str(), applicationName.c_str(), nullptr};
    PGconn* connection = PQconnectdbParams(keywords, values, 1);
    std::unique_ptr<PgConnection> result(new PgConnection(connection, conninfo, role));
    if (PQstatus(connection) != CONNECTION_OK) {
        return std::unexpected(trimmed(PQerrorMessage(connection)));
    }
    if (auto setUp = result->setUp(); !setUp) {
        return std::unexpected(setUp.error());
    }
    return result;
}

std::expected<void, std::string> PgConnection::setUp() {
    m_prepared.clear();
    if (!m_role.empty()) {
        if (auto switched = executeNaming("SET ROLE ", m_role); !switched) {
            return switched;
        }
    }
    if (PQsetnonblocking(m_connection, 1) != 0) {
        return std::unexpected(trimmed(PQerrorMessage(m_connection)));
    }
    startNotifiers();
    return {};
}

void PgConnection::startNotifiers() {
    m_readNotifier =
        std::make_unique<QSocketNotifier>(PQsocket(m_connection), QSocketNotifier::Read);
    m_writeNotifier =
        std::make_unique<QSocketNotifier>(PQsocket(m_connection), QSocketNotifier::Write);
    m_writeNotifier->setEnabled(false);
    connect(m_readNotifier.get(), &QSocketNotifier::activated, this, &PgConnection::onReadable);
    connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, &PgConnection::onWritable);
}

std::expected<void, std::string> PgConnection::listen(const std::string& channel) {
    return executeNaming("LISTEN ", channel);
}

std::expected<void, std::string> PgConnection::executeNaming(const char* command,
                                                             const std::string& identifier) {
    char* quoted = PQescapeIdentifier(m_connection, identifier.c_str(), identifier.size());
    if (!quoted) {
        return std::unexpected(trimmed(PQerrorMessage(m_connection)));
    }
    const std::string sql = std::string(command) + quoted;
    PQfreemem(quoted);
    // A plain PQexec is fine while nothing else is in flight.
    PGresult* result = PQexec(m_connection, sql.c_str());
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    const std::string error = ok ? std::string() : field(result, PG_DIAG_MESSAGE_PRIMARY);
    PQclear(result);
    if (!ok) {
        return std::unexpected(error);
    }
    return {};
}

std::expected<std::optional<std::string>, std::string>
PgConnection::queryNow(const std::string& sql, const std::string& parameter) {
    const char* values[1] = {parameter.c_str()};
    // PQexecParams blocks even on a non-blocking connection.
    PGresult* result =
        PQexecParams(m_connection, sql.c_str(), 1, nullptr, values, nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(result);
    std::expected<std::optional<std::string>, std::string> answer = std::nullopt;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        std::string message = result ? field(result, PG_DIAG_MESSAGE_PRIMARY) : std::string();
        answer = std::unexpected(message.empty() ? trimmed(PQerrorMessage(m_connection))
                                                 : std::move(message));
    } else if (PQntuples(result) > 0 && PQnfields(result) > 0 && !PQgetisnull(result, 0, 0)) {
        answer =
            std::string(PQgetvalue(result, 0, 0), static_cast<size_t>(PQgetlength(result, 0, 0)));
    }
    PQclear(result);
    return answer;
}

void PgConnection::deliverPendingNotifications() {
    while (PGnotify* notification = PQnotifies(m_connection)) {
        emit notified(QString::fromUtf8(notification->relname), QByteArray(notification->extra));
        PQfreemem(notification);
    }
}

bool PgConnection::ensureConnected() {
    if (PQstatus(m_connection) == CONNECTION_OK) {
        return true;
    }
    m_readNotifier.reset();
    m_writeNotifier.reset();
    PQreset(m_connection);
    return PQstatus(m_connection) == CONNECTION_OK && setUp().has_value();
}

void PgConnection::execute(PgQuery query, Callback done) {
    m_query = std::move(query);
    m_callback = std::move(done);
    if (!ensureConnected()) {
        m_phase = Phase::Executing;
        fail("08006", "The database connection could not be opened");
        return;
    }
    if (m_prepared.contains(m_query.statementName)) {
        sendExecute();
        return;
    }
    m_phase = Phase::Preparing;
    if (PQsendPrepare(m_connection, m_query.statementName.c_str(), m_query.sql.c_str(), 1,
                      nullptr) != 1) {
        fail("08006", trimmed(PQerrorMessage(m_connection)));
        return;
    }
    flush();
}

void PgConnection::sendExecute() {
    m_phase = Phase::Executing;
    const char* values[1] = {m_query.parameter.c_str()};
    if (PQsendQueryPrepared(m_connection, m_query.statementName.c_str(), 1, values, nullptr,
                            nullptr, 0) != 1) {
        fail("08006", trimmed(PQerrorMessage(m_connection)));
        return;
    }
    flush();
}

void PgConnection::flush() {
    const int pending = PQflush(m_connection);
    if (pending < 0) {
        fail("08006", trimmed(PQerrorMessage(m_connection)));
        return;
    }
    m_writeNotifier->setEnabled(pending == 1);
}

void PgConnection::onWritable() {
    flush();
}

void PgConnection::onReadable() {
    if (PQconsumeInput(m_connection) != 1) {
        if (m_phase != Phase::Idle) {
            fail("08006", trimmed(PQerrorMessage(m_connection)));
        } else {
            m_readNotifier->setEnabled(false);
            emit lostConnection();
        }
        return;
    }
    deliverPendingNotifications();
    while (m_phase != Phase::Idle && PQisBusy(m_connection) == 0) {
        PGresult* result = PQgetResult(m_connection);
        if (!result) {
            finishPhase();
            continue;
        }
        if (m_lastResult) {
            PQclear(m_lastResult);
        }
        m_lastResult = result;
    }
}

void PgConnection::finishPhase() {
    PGresult* result = m_lastResult;
    m_lastResult = nullptr;
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        PgOutcome outcome;
        outcome.sqlState = result ? field(result, PG_DIAG_SQLSTATE) : "08006";
        outcome.message =
            result ? field(result, PG_DIAG_MESSAGE_PRIMARY) : trimmed(PQerrorMessage(m_connection));
        outcome.detail = result ? field(result, PG_DIAG_MESSAGE_DETAIL) : std::string();
        outcome.hint = result ? field(result, PG_DIAG_MESSAGE_HINT) : std::string();
        if (outcome.sqlState.empty()) {
            outcome.sqlState = "XX000";
        }
        if (result) {
            PQclear(result);
        }
        m_phase = Phase::Idle;
        deliver(std::move(outcome));
        return;
    }
    if (m_phase == Phase::Preparing) {
        PQclear(result);
        m_prepared.insert(m_query.statementName);
        sendExecute();
        return;
    }
    PgOutcome outcome;
    outcome.ok = true;
    if (PQntuples(result) > 0 && PQnfields(result) > 0 && !PQgetisnull(result, 0, 0)) {
        outcome.null = false;
        outcome.value.assign(PQgetvalue(result, 0, 0),
                             static_cast<size_t>(PQgetlength(result, 0, 0)));
    }
    PQclear(result);
    m_phase = Phase::Idle;
    deliver(std::move(outcome));
}

void PgConnection::fail(std::string sqlState, std::string message) {
    if (m_lastResult) {
        PQclear(m_lastResult);
        m_lastResult = nullptr;
    }
    m_phase = Phase::Idle;
    PgOutcome outcome;
    outcome.sqlState = std::move(sqlState);
    outcome.message = std::move(message);
    deliver(std::move(outcome));
}

void PgConnection::deliver(PgOutcome outcome) {
    Callback callback = std::move(m_callback);
    m_callback = nullptr;
    if (callback) {
        callback(std::move(outcome));
    }
    if (m_phase == Phase::Idle) {
        emit becameIdle();
    }
}

} // namespace revodivi::gateway
