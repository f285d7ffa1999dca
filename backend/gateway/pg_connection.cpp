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
    : connection_(connection)
    , conninfo_(std::move(conninfo))
    , role_(std::move(role)) {}

PgConnection::~PgConnection() {
    readNotifier_.reset();
    writeNotifier_.reset();
    if (lastResult_) {
        PQclear(lastResult_);
    }
    PQfinish(connection_);
}

std::expected<std::unique_ptr<PgConnection>, std::string>
PgConnection::open(const std::string& conninfo, const std::string& role) {
    PGconn* connection = PQconnectdb(conninfo.c_str());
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
    prepared_.clear();
    if (!role_.empty()) {
        if (auto switched = executeNaming("SET ROLE ", role_); !switched) {
            return switched;
        }
    }
    if (PQsetnonblocking(connection_, 1) != 0) {
        return std::unexpected(trimmed(PQerrorMessage(connection_)));
    }
    startNotifiers();
    return {};
}

void PgConnection::startNotifiers() {
    readNotifier_ = std::make_unique<QSocketNotifier>(PQsocket(connection_), QSocketNotifier::Read);
    writeNotifier_ =
        std::make_unique<QSocketNotifier>(PQsocket(connection_), QSocketNotifier::Write);
    writeNotifier_->setEnabled(false);
    connect(readNotifier_.get(), &QSocketNotifier::activated, this, &PgConnection::onReadable);
    connect(writeNotifier_.get(), &QSocketNotifier::activated, this, &PgConnection::onWritable);
}

std::expected<void, std::string> PgConnection::listen(const std::string& channel) {
    return executeNaming("LISTEN ", channel);
}

std::expected<void, std::string> PgConnection::executeNaming(const char* command,
                                                             const std::string& identifier) {
    char* quoted = PQescapeIdentifier(connection_, identifier.c_str(), identifier.size());
    if (!quoted) {
        return std::unexpected(trimmed(PQerrorMessage(connection_)));
    }
    const std::string sql = std::string(command) + quoted;
    PQfreemem(quoted);
    // A plain PQexec is fine while nothing else is in flight.
    PGresult* result = PQexec(connection_, sql.c_str());
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    const std::string error = ok ? std::string() : field(result, PG_DIAG_MESSAGE_PRIMARY);
    PQclear(result);
    if (!ok) {
        return std::unexpected(error);
    }
    return {};
}

bool PgConnection::ensureConnected() {
    if (PQstatus(connection_) == CONNECTION_OK) {
        return true;
    }
    readNotifier_.reset();
    writeNotifier_.reset();
    PQreset(connection_);
    return PQstatus(connection_) == CONNECTION_OK && setUp().has_value();
}

void PgConnection::execute(PgQuery query, Callback done) {
    query_ = std::move(query);
    callback_ = std::move(done);
    if (!ensureConnected()) {
        phase_ = Phase::Executing;
        fail("08006", "The database connection could not be opened");
        return;
    }
    if (prepared_.contains(query_.statementName)) {
        sendExecute();
        return;
    }
    phase_ = Phase::Preparing;
    if (PQsendPrepare(connection_, query_.statementName.c_str(), query_.sql.c_str(), 1, nullptr) !=
        1) {
        fail("08006", trimmed(PQerrorMessage(connection_)));
        return;
    }
    flush();
}

void PgConnection::sendExecute() {
    phase_ = Phase::Executing;
    const char* values[1] = {query_.parameter.c_str()};
    if (PQsendQueryPrepared(connection_, query_.statementName.c_str(), 1, values, nullptr, nullptr,
                            0) != 1) {
        fail("08006", trimmed(PQerrorMessage(connection_)));
        return;
    }
    flush();
}

void PgConnection::flush() {
    const int pending = PQflush(connection_);
    if (pending < 0) {
        fail("08006", trimmed(PQerrorMessage(connection_)));
        return;
    }
    writeNotifier_->setEnabled(pending == 1);
}

void PgConnection::onWritable() {
    flush();
}

void PgConnection::onReadable() {
    if (PQconsumeInput(connection_) != 1) {
        if (phase_ != Phase::Idle) {
            fail("08006", trimmed(PQerrorMessage(connection_)));
        } else {
            readNotifier_->setEnabled(false);
            emit lostConnection();
        }
        return;
    }
    while (PGnotify* notification = PQnotifies(connection_)) {
        emit notified(QString::fromUtf8(notification->relname), QByteArray(notification->extra));
        PQfreemem(notification);
    }
    while (phase_ != Phase::Idle && PQisBusy(connection_) == 0) {
        PGresult* result = PQgetResult(connection_);
        if (!result) {
            finishPhase();
            continue;
        }
        if (lastResult_) {
            PQclear(lastResult_);
        }
        lastResult_ = result;
    }
}

void PgConnection::finishPhase() {
    PGresult* result = lastResult_;
    lastResult_ = nullptr;
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        PgOutcome outcome;
        outcome.sqlState = result ? field(result, PG_DIAG_SQLSTATE) : "08006";
        outcome.message =
            result ? field(result, PG_DIAG_MESSAGE_PRIMARY) : trimmed(PQerrorMessage(connection_));
        outcome.detail = result ? field(result, PG_DIAG_MESSAGE_DETAIL) : std::string();
        outcome.hint = result ? field(result, PG_DIAG_MESSAGE_HINT) : std::string();
        if (outcome.sqlState.empty()) {
            outcome.sqlState = "XX000";
        }
        if (result) {
            PQclear(result);
        }
        phase_ = Phase::Idle;
        deliver(std::move(outcome));
        return;
    }
    if (phase_ == Phase::Preparing) {
        PQclear(result);
        prepared_.insert(query_.statementName);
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
    phase_ = Phase::Idle;
    deliver(std::move(outcome));
}

void PgConnection::fail(std::string sqlState, std::string message) {
    if (lastResult_) {
        PQclear(lastResult_);
        lastResult_ = nullptr;
    }
    phase_ = Phase::Idle;
    PgOutcome outcome;
    outcome.sqlState = std::move(sqlState);
    outcome.message = std::move(message);
    deliver(std::move(outcome));
}

void PgConnection::deliver(PgOutcome outcome) {
    Callback callback = std::move(callback_);
    callback_ = nullptr;
    if (callback) {
        callback(std::move(outcome));
    }
    if (phase_ == Phase::Idle) {
        emit becameIdle();
    }
}

} // namespace revodivi::gateway
