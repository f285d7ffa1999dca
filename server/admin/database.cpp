#include "server/admin/database.h"

#include <libpq-fe.h>

#include <array>

namespace revodivi::admin {

namespace {

/// libpq's texts run over several lines ("...failed: Connection refused\n\tIs
/// the server running..."); an error here is one line.
std::string oneLine(std::string_view text) {
    std::string line;
    bool space = false;
    for (const char character : text) {
        if (character == '\n' || character == '\r' || character == '\t' || character == ' ') {
            space = !line.empty();
            continue;
        }
        if (space)
            line += ' ';
        space = false;
        line += character;
    }
    return line;
}

std::string errorField(const PGresult* result, int code) {
    const char* value = result ? PQresultErrorField(result, code) : nullptr;
    return value ? std::string(value) : std::string();
}

/// The password a connection string carries, or "" (also when it cannot be
/// read: then it is never passed to libpq).
std::expected<std::string, Failure> passwordOf(const std::string& url) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(url.c_str(), &error);
    if (!options) {
        // libpq's text may quote the URL, password and all.
        PQfreemem(error);
        return std::unexpected(Failure{.code = ExitCode::Usage,
                                       .text =
                                           "the database URL cannot be read (a libpq URL such as "
                                           "postgresql://user@host:5432/db, or key=value pairs)"});
    }
    std::string password;
    for (const PQconninfoOption* option = options; option->keyword; ++option) {
        if (std::string_view(option->keyword) == "password" && option->val)
            password = option->val;
    }
    PQconninfoFree(options);
    return password;
}

} // namespace

const std::string& Rows::text(std::size_t row, std::size_t column) const {
    static const std::string kEmpty;
    const auto& value = m_rows.at(row).at(column);
    return value ? *value : kEmpty;
}

long long Rows::number(std::size_t row, std::size_t column) const {
    const std::string& value = text(row, column);
    return value.empty() ? 0 : std::stoll(value);
}

Database::Database(PGconn* connection, std::string password)
    : m_connection(connection)
    , m_password(std::move(password)) {}

Database::~Database() {
    PQfinish(m_connection);
}

std::string Database::scrubbed(std::string text) const {
    if (m_password.empty())
        return text;
    for (std::size_t at = text.find(m_password); at != std::string::npos;
         at = text.find(m_password, at))
        text.replace(at, m_password.size(), "***");
    return text;
}

std::expected<std::unique_ptr<Database>, Failure> Database::connect(const std::string& url) {
    auto password = passwordOf(url);
    if (!password)
        return std::unexpected(password.error());
    // The URL's own settings win over the first; the encoding after it is ours.
    const std::array<const char*, 5> keywords{
        "connect_timeout", "dbname", "fallback_application_name", "client_encoding", nullptr};
    const std::array<const char*, 5> values{"10", url.c_str(), "revodivi-admin", "UTF8", nullptr};
    PGconn* connection = PQconnectdbParams(keywords.data(), values.data(), 1);
    std::unique_ptr<Database> database(new Database(connection, std::move(*password)));
    if (PQstatus(connection) != CONNECTION_OK) {
        return std::unexpected(
            Failure{.code = ExitCode::Unreachable,
                    .text = "the database cannot be reached: " +
                            database->scrubbed(oneLine(PQerrorMessage(connection)))});
    }
    if (auto utc = database->query("SET TimeZone = 'UTC'"); !utc)
        return std::unexpected(utc.error());
    auto schema = database->query("SELECT to_regclass('revodivi.merchants') IS NOT NULL, "
                                  "to_regclass('revodivi.wallet_adjustments') IS NOT NULL");
    if (!schema)
        return std::unexpected(schema.error());
    if (!schema->flag(0, 0))
        return refuse("the database holds no revodivi schema; apply server/sql/migrate.sh first");
    if (!schema->flag(0, 1))
        return refuse("the database lacks the back-office migration "
                      "(0014_back_office.sql); apply server/sql/migrate.sh first");
    return database;
}

std::expected<Rows, Failure> Database::query(const std::string& sql,
                                             const std::vector<Param>& params) {
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const Param& param : params)
        values.push_back(param ? param->c_str() : nullptr);
    PGresult* result = PQexecParams(m_connection, sql.c_str(), static_cast<int>(values.size()),
                                    nullptr, values.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        Failure failure{.sqlState = errorField(result, PG_DIAG_SQLSTATE)};
        std::string message = errorField(result, PG_DIAG_MESSAGE_PRIMARY);
        const std::string detail = errorField(result, PG_DIAG_MESSAGE_DETAIL);
        const std::string hint = errorField(result, PG_DIAG_MESSAGE_HINT);
        PQclear(result);
        if (PQstatus(m_connection) != CONNECTION_OK || failure.sqlState.starts_with("08") ||
            failure.sqlState.starts_with("57P")) {
            failure.code = ExitCode::Unreachable;
            failure.text =
                "the database connection was lost: " +
                scrubbed(oneLine(message.empty() ? PQerrorMessage(m_connection) : message));
            return std::unexpected(std::move(failure));
        }
        if (!detail.empty())
            message += " (" + detail + ")";
        if (!hint.empty())
            message += " " + hint;
        failure.text = scrubbed(oneLine(message));
        return std::unexpected(std::move(failure));
    }
    std::vector<Rows::Row> rows;
    const int rowCount = PQntuples(result);
    const int columnCount = PQnfields(result);
    rows.reserve(static_cast<std::size_t>(rowCount));
    for (int row = 0; row < rowCount; ++row) {
        Rows::Row fields;
        fields.reserve(static_cast<std::size_t>(columnCount));
        for (int column = 0; column < columnCount; ++column) {
            if (PQgetisnull(result, row, column))
                fields.emplace_back(std::nullopt);
            else
                fields.emplace_back(
                    std::string(PQgetvalue(result, row, column),
                                static_cast<std::size_t>(PQgetlength(result, row, column))));
        }
        rows.push_back(std::move(fields));
    }
    PQclear(result);
    return Rows(std::move(rows));
}

Outcome Database::transaction(const std::function<Outcome()>& body, bool commit) {
    if (auto begun = query("BEGIN"); !begun)
        return std::unexpected(begun.error());
    Outcome outcome = body();
    if (!outcome || !commit) {
        // A failed rollback means a lost connection, which ends the
        // transaction as well.
        (void)query("ROLLBACK");
        return outcome;
    }
    if (auto committed = query("COMMIT"); !committed)
        return std::unexpected(committed.error());
    return {};
}

} // namespace revodivi::admin
