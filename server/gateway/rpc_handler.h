#pragma once

#include "gateway/http_server.h"
#include "gateway/rpc_catalog.h"

#include <QElapsedTimer>
#include <QObject>

#include <expected>
#include <functional>
#include <map>
#include <string>

namespace revodivi::gateway {

class FaultInjector;
class PgPool;

// POST /rest/v1/rpc/<name>: finds the function by the body's keys, calls it
// with the body as arguments and answers as PostgREST does.
class RpcHandler : public QObject {
    Q_OBJECT

public:
    using CatalogLoader = std::function<std::expected<RpcCatalog, std::string>()>;

    RpcHandler(PgPool& pool, CatalogLoader loader, FaultInjector* faults,
               QObject* parent = nullptr);

    [[nodiscard]] std::expected<void, std::string> loadCatalog();
    void handle(const HttpRequest& request, const std::string& procedure, HttpResponder responder);
    // Calls that reached the database, by procedure.
    [[nodiscard]] const std::map<std::string, long long>& databaseCalls() const { return m_calls; }
    // Requests that arrived for each procedure, whatever became of them: a
    // client that sends one call twice shows here.
    [[nodiscard]] const std::map<std::string, long long>& arrivals() const { return m_arrivals; }

private:
    void call(const std::string& procedure, RpcStatement statement, ReturnKind returns,
              QByteArray body, bool dropAnswer, HttpResponder responder);
    [[nodiscard]] RpcMatch findFunction(const std::string& name, const std::set<std::string>& keys);
    [[nodiscard]] const std::pair<RpcStatement, ReturnKind>*
    cachedStatement(const std::string& cacheKey) const;

    PgPool& m_pool;
    CatalogLoader m_loader;
    FaultInjector* m_faults;
    RpcCatalog m_catalog;
    // Statements by function and argument names, built once each.
    std::map<std::string, std::pair<RpcStatement, ReturnKind>> m_statements;
    QElapsedTimer m_sinceReload;
    std::map<std::string, long long> m_calls;
    std::map<std::string, long long> m_arrivals;
};

} // namespace revodivi::gateway
