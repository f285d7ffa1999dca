#include "gateway/gateway.h"

#include "gateway/error_mapping.h"
#include "gateway/fault_injection.h"
#include "gateway/pg_pool.h"
#include "gateway/realtime_hub.h"
#include "gateway/release_listener.h"
#include "gateway/request_auth.h"
#include "gateway/rpc_catalog_loader.h"
#include "gateway/rpc_handler.h"
#include "gateway/test_endpoints.h"

#include <QRegularExpression>
#include <QUrl>

namespace revodivi::gateway {

namespace {

const QByteArray kRpcPrefix = "/rest/v1/rpc/";
const QByteArray kStoragePrefix = "/storage/v1/object/public/";
const QByteArray kTestPrefix = "/__revodivi/";

} // namespace

Gateway::Gateway(GatewayConfig config, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_pool(new PgPool(this))
    , m_faults(m_config.testMode ? std::make_unique<FaultInjector>() : nullptr)
    , m_rpc(new RpcHandler(
          *m_pool,
          [url = m_config.databaseUrl, schema = m_config.schema] {
              return loadRpcCatalog(url, schema);
          },
          m_faults.get(), this))
    , m_hub(new RealtimeHub(m_config.anonKey, m_config.broadcastForm, this))
    , m_storage(m_config.storageDir)
    , m_releases(new ReleaseListener(
          m_config.databaseUrl,
          ReleasePublisher(
              m_config.storageDir.isEmpty() ? std::nullopt
                                            : std::optional<ManifestFile>(m_config.storageDir),
              m_config.currentVersion,
              [this, topic = "realtime:" +
                             m_config.releaseChannel.toStdString()](const std::string& version) {
                  m_hub->broadcast(topic, "release", nlohmann::ordered_json{{"version", version}});
              }),
          [this] { (void)m_rpc->loadCatalog(); }, this))
    , m_server(new HttpServer(this)) {
    if (m_faults) {
        m_testEndpoints = std::make_unique<TestEndpoints>(
            *m_faults, *m_hub, *m_rpc, "realtime:" + m_config.releaseChannel.toStdString());
    }
    m_server->setRequestHandler(
        [this](const HttpRequest& request, HttpResponder responder) { route(request, responder); });
    m_server->setUpgradeHandler([this](const HttpRequest& request, QTcpSocket* socket) {
        return upgrade(request, socket);
    });
}

Gateway::~Gateway() = default;

std::expected<void, std::string> Gateway::start() {
    if (auto opened = m_pool->open(m_config.databaseUrl, m_config.databaseRole, m_config.poolSize);
        !opened) {
        return std::unexpected("database: " + opened.error());
    }
    if (auto loaded = m_rpc->loadCatalog(); !loaded) {
        return std::unexpected("function catalogue: " + loaded.error());
    }
    if (auto listening = m_releases->start(); !listening) {
        return std::unexpected("release notifications: " + listening.error());
    }
    if (!m_server->listen(m_config.listenAddress, m_config.port)) {
        return std::unexpected("listen: " + m_server->errorString().toStdString());
    }
    return {};
}

bool Gateway::upgrade(const HttpRequest& request, QTcpSocket* socket) {
    return m_hub->tryUpgrade(request, socket);
}

void Gateway::route(const HttpRequest& request, HttpResponder responder) {
    const QByteArray& path = request.path;
    if (path == "/health") {
        responder.respond(HttpResponse::json(200, QByteArray(R"({"status":"ok"})")));
        return;
    }
    if (path.startsWith(kStoragePrefix)) {
        responder.respond(m_storage.serve(request, path.mid(kStoragePrefix.size())));
        return;
    }
    if (path == "/realtime/v1/websocket") {
        responder.respond(m_hub->refusal(request).value_or(
            HttpResponse::json(400, errorBody("", "WebSocket handshake failed"))));
        return;
    }
    if (path.startsWith(kRpcPrefix)) {
        if (const auto refusal = checkAnonKey(request, m_config.anonKey)) {
            responder.respond(*refusal);
            return;
        }
        const QString name = QUrl::fromPercentEncoding(path.mid(kRpcPrefix.size()));
        static const QRegularExpression kValidName(QStringLiteral("^[_A-Za-z][_A-Za-z0-9]{0,62}$"));
        if (!kValidName.match(name).hasMatch()) {
            responder.respond(HttpResponse::json(
                404, errorBody("PGRST202", "Could not find the function public." +
                                               name.toStdString() + " in the schema cache")));
            return;
        }
        m_rpc->handle(request, name.toStdString(), responder);
        return;
    }
    if (m_testEndpoints && path.startsWith(kTestPrefix)) {
        if (const auto refusal = checkAnonKey(request, m_config.anonKey)) {
            responder.respond(*refusal);
            return;
        }
        responder.respond(m_testEndpoints->handle(request, path.mid(kTestPrefix.size())));
        return;
    }
    if (path.startsWith("/rest/v1/")) {
        responder.respond(HttpResponse::json(
            404, errorBody("PGRST205", "Only remote procedures are exposed here")));
        return;
    }
    responder.respond(HttpResponse::json(404, errorBody("", "Not found")));
}

} // namespace revodivi::gateway
