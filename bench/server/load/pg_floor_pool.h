#pragma once

#include "event_loop.h"
#include "procedure_call.h"

#include <libpq-fe.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace revodivi::bench {

/// The floor: the same procedure calls straight to PostgreSQL as the
/// anonymous role, prepared, over a fixed set of non-blocking libpq
/// connections shared by every register, which wait in order for a free
/// one, as the gateway's own pool makes them wait.
class PgFloorPool {
public:
    PgFloorPool(EventLoop& loop, const std::string& databaseUrl, int size);
    ~PgFloorPool();
    PgFloorPool(const PgFloorPool&) = delete;
    PgFloorPool& operator=(const PgFloorPool&) = delete;

    [[nodiscard]] bool ready() const { return m_ready; }
    void call(const ProcedureCall& call, Transport::Done done);

private:
    struct Statement {
        std::string name;
        std::string sql;
    };
    struct Job {
        const Statement* statement;
        std::vector<std::optional<std::string>> values;
        Transport::Done done;
    };
    class Connection;

    const Statement& statementFor(const ProcedureCall& call);
    void runNext(Connection& connection);

    EventLoop& m_loop;
    std::vector<std::unique_ptr<Connection>> m_connections;
    std::deque<Job> m_waiting;
    std::map<std::string, Statement> m_statements;
    bool m_ready = false;
};

/// A register's side of the floor pool.
class PgFloorTransport final : public Transport {
public:
    explicit PgFloorTransport(PgFloorPool& pool)
        : m_pool(pool) {}
    void call(const ProcedureCall& call, Done done) override { m_pool.call(call, std::move(done)); }

private:
    PgFloorPool& m_pool;
};

} // namespace revodivi::bench
