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
    [[nodiscard]] const std::map<std::string, long long>& databaseCalls() const { return calls_; }

private:
    void call(const std::string& procedure, RpcStatement statement, ReturnKind returns,
              QByteArray body, bool dropAnswer, HttpResponder responder);
    [[nodiscard]] RpcMatch findFunction(const std::string& name, const std::set<std::string>& keys);
    [[nodiscard]] const std::pair<RpcStatement, ReturnKind>*
    cachedStatement(const std::string& cacheKey) const;

    PgPool& pool_;
    CatalogLoader loader_;
    FaultInjector* faults_;
    RpcCatalog catalog_;
    // Statements by function and argument names, built once each.
    std::map<std::string, std::pair<RpcStatement, ReturnKind>> statements_;
    QElapsedTimer sinceReload_;
    std::map<std::string, long long> calls_;
};

} // namespace revodivi::gateway
