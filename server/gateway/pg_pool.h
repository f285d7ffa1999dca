#pragma once

#include "gateway/pg_connection.h"

#include <QObject>

#include <deque>
#include <expected>
#include <memory>
#include <string>
#include <vector>

namespace revodivi::gateway {

// A fixed set of connections; statements wait in order for a free one.
class PgPool : public QObject {
    Q_OBJECT

public:
    explicit PgPool(QObject* parent = nullptr);

    [[nodiscard]] std::expected<void, std::string> open(const std::string& conninfo,
                                                        const std::string& role, int size);
    void execute(PgQuery query, PgConnection::Callback done);

private:
    struct Job {
        PgQuery query;
        PgConnection::Callback done;
    };

    void runNext(PgConnection* connection);

    std::vector<std::unique_ptr<PgConnection>> m_connections;
    std::deque<Job> m_waiting;
};

} // namespace revodivi::gateway
