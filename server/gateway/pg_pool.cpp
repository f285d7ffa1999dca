#include "gateway/pg_pool.h"

namespace revodivi::gateway {

PgPool::PgPool(QObject* parent)
    : QObject(parent) {}

std::expected<void, std::string> PgPool::open(const std::string& conninfo, const std::string& role,
                                              int size) {
    for (int i = 0; i < size; ++i) {
        auto connection = PgConnection::open(conninfo, role);
        if (!connection) {
            return std::unexpected(connection.error());
        }
        PgConnection* raw = connection->get();
        connect(raw, &PgConnection::becameIdle, this, [this, raw] { runNext(raw); });
        m_connections.push_back(std::move(*connection));
    }
    return {};
}

void PgPool::execute(PgQuery query, PgConnection::Callback done) {
    for (const auto& connection : m_connections) {
        if (!connection->busy()) {
            connection->execute(std::move(query), std::move(done));
            return;
        }
    }
    m_waiting.push_back(Job{std::move(query), std::move(done)});
}

void PgPool::runNext(PgConnection* connection) {
    if (m_waiting.empty() || connection->busy()) {
        return;
    }
    Job job = std::move(m_waiting.front());
    m_waiting.pop_front();
    connection->execute(std::move(job.query), std::move(job.done));
}

} // namespace revodivi::gateway
