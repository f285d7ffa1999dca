#pragma once

#include "gateway/config.h"
#include "gateway/http_server.h"
#include "gateway/storage.h"

#include <QObject>

#include <expected>
#include <memory>
#include <string>

namespace revodivi::gateway {

class FaultInjector;
class PgPool;
class RealtimeHub;
class ReleaseListener;
class RpcHandler;
class TestEndpoints;

// The local stand-in for the hosted backend's HTTP front: remote procedures,
// public storage, Realtime, and in test mode fault injection.
class Gateway : public QObject {
    Q_OBJECT

public:
    explicit Gateway(GatewayConfig config, QObject* parent = nullptr);
    ~Gateway() override;

    [[nodiscard]] std::expected<void, std::string> start();
    [[nodiscard]] quint16 port() const { return m_server->port(); }

private:
    void route(const HttpRequest& request, HttpResponder responder);
    [[nodiscard]] bool upgrade(const HttpRequest& request, QTcpSocket* socket);

    GatewayConfig m_config;
    PgPool* m_pool;
    std::unique_ptr<FaultInjector> m_faults;
    RpcHandler* m_rpc;
    RealtimeHub* m_hub;
    PublicStorage m_storage;
    ReleaseListener* m_releases;
    std::unique_ptr<TestEndpoints> m_testEndpoints;
    HttpServer* m_server;
};

} // namespace revodivi::gateway
