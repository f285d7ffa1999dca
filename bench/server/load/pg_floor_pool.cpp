#include "pg_floor_pool.h"

#include <sys/epoll.h>

namespace revodivi::bench {

class PgFloorPool::Connection final : public Pollable {
public:
    Connection(PgFloorPool& pool, PGconn* connection)
        : m_pool(pool)
        , m_connection(connection) {}
    ~Connection() override {
        m_pool.m_loop.forget(PQsocket(m_connection));
        PQfinish(m_connection);
    }

    [[nodiscard]] bool idle() const { return !m_job.has_value(); }

    void start(Job job) {
        m_job = std::move(job);
        if (m_prepared.contains(m_job->statement->name)) {
            sendExecute();
            return;
        }
        m_preparing = true;
        PQsendPrepare(m_connection, m_job->statement->name.c_str(), m_job->statement->sql.c_str(),
                      0, nullptr);
        flush();
    }

    void onEvents(std::uint32_t events) override {
        if ((events & EPOLLOUT) != 0) {
            flush();
        }
        if ((events & EPOLLIN) == 0) {
            return;
        }
        if (PQconsumeInput(m_connection) != 1) {
            finish(nullptr);
            return;
        }
        while (m_job && PQisBusy(m_connection) == 0) {
            PGresult* result = PQgetResult(m_connection);
            if (result == nullptr) {
                phaseDone();
                continue;
            }
            if (m_last) {
                PQclear(m_last);
            }
            m_last = result;
        }
    }

private:
    void sendExecute() {
        m_preparing = false;
        std::vector<const char*> values;
        for (const auto& value : m_job->values) {
            values.push_back(value ? value->c_str() : nullptr);
        }
        PQsendQueryPrepared(m_connection, m_job->statement->name.c_str(),
                            static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0);
        flush();
    }

    void flush() {
        const int pending = PQflush(m_connection);
        const std::uint32_t events = pending == 1 ? EPOLLIN | EPOLLOUT : EPOLLIN;
        m_pool.m_loop.change(PQsocket(m_connection), events, this);
    }

    void phaseDone() {
        PGresult* result = m_last;
        m_last = nullptr;
        const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
        if (m_preparing && status == PGRES_COMMAND_OK) {
            PQclear(result);
            m_prepared.insert(m_job->statement->name);
            sendExecute();
            return;
        }
        finish(result);
    }

    void finish(PGresult* result) {
        CallAnswer answer;
        const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
        if (status == PGRES_TUPLES_OK) {
            answer.kind = CallAnswer::Kind::Done;
            answer.body = PQntuples(result) > 0 && !PQgetisnull(result, 0, 0)
                              ? std::string(PQgetvalue(result, 0, 0))
                              : std::string("null");
        } else {
            const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
            answer.code = state ? state : "08006";
            answer.kind = kindOfFailure(answer.code);
            answer.body = result ? PQresultErrorMessage(result) : PQerrorMessage(m_connection);
        }
        if (result) {
            PQclear(result);
        }
        Transport::Done done = std::move(m_job->done);
        m_job.reset();
        // The oldest waiting call goes first; the register that was just
        // answered queues behind it.
        m_pool.runNext(*this);
        done(std::move(answer));
    }

    PgFloorPool& m_pool;
    PGconn* m_connection;
    std::optional<Job> m_job;
    bool m_preparing = false;
    PGresult* m_last = nullptr;
    std::set<std::string> m_prepared;
};

PgFloorPool::PgFloorPool(EventLoop& loop, const std::string& databaseUrl, int size)
    : m_loop(loop) {
    for (int i = 0; i < size; ++i) {
        PGconn* connection = PQconnectdb(databaseUrl.c_str());
        if (PQstatus(connection) != CONNECTION_OK) {
            PQfinish(connection);
            return;
        }
        PGresult* role = PQexec(connection, "SET ROLE anon");
        const bool switched = PQresultStatus(role) == PGRES_COMMAND_OK;
        PQclear(role);
        if (!switched || PQsetnonblocking(connection, 1) != 0) {
            PQfinish(connection);
            return;
        }
        m_connections.push_back(std::make_unique<Connection>(*this, connection));
        m_loop.watch(PQsocket(connection), EPOLLIN, m_connections.back().get());
    }
    m_ready = true;
}

PgFloorPool::~PgFloorPool() = default;

const PgFloorPool::Statement& PgFloorPool::statementFor(const ProcedureCall& call) {
    std::string signature = call.procedure;
    for (const auto& item : call.arguments.items()) {
        signature += ',' + item.key();
    }
    auto found = m_statements.find(signature);
    if (found != m_statements.end()) {
        return found->second;
    }
    // Named notation with untyped parameters: PostgreSQL takes each type
    // from the one function of that name, as the gateway's statements do.
    std::string sql = "SELECT public." + call.procedure + "(";
    int number = 0;
    for (const auto& item : call.arguments.items()) {
        sql += (number ? ", " : "") + item.key() + " := $" + std::to_string(number + 1);
        ++number;
    }
    sql += ")::text";
    Statement statement{"floor_" + std::to_string(m_statements.size()), std::move(sql)};
    return m_statements.emplace(signature, std::move(statement)).first->second;
}

void PgFloorPool::call(const ProcedureCall& call, Transport::Done done) {
    Job job{&statementFor(call), {}, std::move(done)};
    for (const auto& item : call.arguments.items()) {
        const auto& value = item.value();
        if (value.is_null()) {
            job.values.emplace_back(std::nullopt);
        } else if (value.is_string()) {
            job.values.emplace_back(value.get<std::string>());
        } else {
            job.values.emplace_back(value.dump());
        }
    }
    for (auto& connection : m_connections) {
        if (connection->idle()) {
            connection->start(std::move(job));
            return;
        }
    }
    m_waiting.push_back(std::move(job));
}

void PgFloorPool::runNext(Connection& connection) {
    if (connection.idle() && !m_waiting.empty()) {
        Job job = std::move(m_waiting.front());
        m_waiting.pop_front();
        connection.start(std::move(job));
    }
}

} // namespace revodivi::bench
