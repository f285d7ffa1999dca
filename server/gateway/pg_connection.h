#pragma once

#include <QObject>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

class QSocketNotifier;
struct pg_conn;
struct pg_result;

namespace revodivi::gateway {

// What a statement answered: the first column of its first row, or the
// database error.
struct PgOutcome {
    bool ok = false;
    bool null = true;
    std::string value;
    std::string sqlState;
    std::string message;
    std::string detail;
    std::string hint;
};

struct PgQuery {
    std::string statementName; // prepared once per connection
    std::string sql;
    std::string parameter; // the one text parameter
};

// One libpq connection driven by the Qt event loop: statements are sent
// without blocking and answered through a callback; notifications of
// LISTEN channels arrive as a signal.
class PgConnection : public QObject {
    Q_OBJECT

public:
    using Callback = std::function<void(PgOutcome)>;

    ~PgConnection() override;

    // Connects (blocking; done at start-up) and takes the given role for the
    // whole session. A non-empty `applicationName` names the session in
    // pg_stat_activity.
    [[nodiscard]] static std::expected<std::unique_ptr<PgConnection>, std::string>
    open(const std::string& conninfo, const std::string& role,
         const std::string& applicationName = {});

    // Runs a statement; the connection must be idle.
    void execute(PgQuery query, Callback done);
    [[nodiscard]] bool busy() const { return m_phase != Phase::Idle; }
    // Subscribes to a notification channel (blocking; before any statement).
    [[nodiscard]] std::expected<void, std::string> listen(const std::string& channel);
    // Runs a statement with one text parameter and waits for it: the first
    // column of its first row (nullopt for NULL or no row), or the error.
    // Only for a connection that never runs statements through execute().
    [[nodiscard]] std::expected<std::optional<std::string>, std::string>
    queryNow(const std::string& sql, const std::string& parameter);
    // Emits the notifications that arrived while queryNow() waited: their
    // bytes were read then, so the socket no longer signals them.
    void deliverPendingNotifications();

signals:
    void becameIdle();
    void notified(QString channel, QByteArray payload);
    void lostConnection();

private:
    enum class Phase { Idle, Preparing, Executing };

    explicit PgConnection(pg_conn* connection, std::string conninfo, std::string role);
    [[nodiscard]] std::expected<void, std::string> setUp();
    // Runs `command` followed by `identifier`, quoted as an SQL identifier.
    [[nodiscard]] std::expected<void, std::string> executeNaming(const char* command,
                                                                 const std::string& identifier);
    void startNotifiers();
    void onReadable();
    void onWritable();
    void flush();
    void sendExecute();
    void finishPhase();
    void fail(std::string sqlState, std::string message);
    void deliver(PgOutcome outcome);
    [[nodiscard]] bool ensureConnected();

    pg_conn* m_connection;
    std::string m_conninfo;
    std::string m_role;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
    std::unordered_set<std::string> m_prepared;
    Phase m_phase = Phase::Idle;
    PgQuery m_query;
    Callback m_callback;
    pg_result* m_lastResult = nullptr;
};

} // namespace revodivi::gateway
