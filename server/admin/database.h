#pragma once

#include "server/admin/failure.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct pg_conn;

namespace revodivi::admin {

/// A statement parameter: text, or SQL NULL.
using Param = std::optional<std::string>;

/// The rows a statement answered, as text.
class Rows {
public:
    using Row = std::vector<std::optional<std::string>>;

    explicit Rows(std::vector<Row> rows = {})
        : m_rows(std::move(rows)) {}

    [[nodiscard]] std::size_t size() const { return m_rows.size(); }
    [[nodiscard]] bool empty() const { return m_rows.empty(); }
    [[nodiscard]] bool isNull(std::size_t row, std::size_t column) const {
        return !m_rows.at(row).at(column).has_value();
    }
    /// The value as text; "" for NULL.
    [[nodiscard]] const std::string& text(std::size_t row, std::size_t column) const;
    [[nodiscard]] long long number(std::size_t row, std::size_t column) const;
    [[nodiscard]] bool flag(std::size_t row, std::size_t column) const {
        return text(row, column) == "t";
    }

private:
    std::vector<Row> m_rows;
};

/// One blocking libpq session of the back office. Every value travels as a
/// bound parameter; SQL text is never built from input. The session runs in
/// UTC with UTF-8 text.
class Database {
public:
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    /// Connects to `url` (a libpq URL or key=value string). A password in it
    /// never appears in an error text. Fails with ExitCode::Unreachable when
    /// the server cannot be reached, ExitCode::Usage when the URL cannot be
    /// read, and ExitCode::Refused when the schema lacks the back office's
    /// migrations.
    [[nodiscard]] static std::expected<std::unique_ptr<Database>, Failure>
    connect(const std::string& url);

    /// Runs one statement. A database error becomes a Failure carrying its
    /// SQLSTATE; a lost connection is ExitCode::Unreachable.
    [[nodiscard]] std::expected<Rows, Failure> query(const std::string& sql,
                                                     const std::vector<Param>& params = {});
    /// Runs `body` inside one transaction, committed when the body succeeds
    /// and `commit` is set, rolled back otherwise.
    [[nodiscard]] Outcome transaction(const std::function<Outcome()>& body, bool commit = true);

private:
    Database(pg_conn* connection, std::string password);
    [[nodiscard]] std::string scrubbed(std::string text) const;

    pg_conn* m_connection;
    std::string m_password;
};

} // namespace revodivi::admin
