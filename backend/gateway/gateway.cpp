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

const QByteArray rpcPrefix = "/rest/v1/rpc/";
const QByteArray storagePrefix = "/storage/v1/object/public/";
const QByteArray testPrefix = "/__revodivi/";

} // namespace

Gateway::Gateway(GatewayConfig config, QObject* parent)
    : QObject(parent)
    , config_(std::move(config))
    , pool_(new PgPool(this))
    , faults_(config_.testMode ? std::make_unique<FaultInjector>() : nullptr)
    , rpc_(new RpcHandler(
          *pool_,
          [url = config_.databaseUrl, schema = config_.schema] {
              return loadRpcCatalog(url, schema);
          },
          faults_.get(), this))
    , hub_(new RealtimeHub(config_.anonKey, config_.broadcastForm, this))
    , storage_(config_.storageDir)
    , releases_(new ReleaseListener(
          config_.databaseUrl, config_.storageDir,
          "realtime:" + config_.releaseChannel.toStdString(), *hub_,
          [this] { (void)rpc_->loadCatalog(); }, this))
    , server_(new HttpServer(this)) {
    if (faults_) {
        testEndpoints_ = std::make_unique<TestEndpoints>(
            *faults_, *hub_, *rpc_, "realtime:" + config_.releaseChannel.toStdString());
    }
    server_->setRequestHandler(
        [this](const HttpRequest& request, HttpResponder responder) { route(request, responder); });
    server_->setUpgradeHandler([this](const HttpRequest& request, QTcpSocket* socket) {
        return upgrade(request, socket);
    });
}

Gateway::~Gateway() = default;

std::expected<void, std::string> Gateway::start() {
    if (auto opened = pool_->open(config_.databaseUrl, config_.databaseRole, config_.poolSize);
        !opened) {
        return std::unexpected("database: " + opened.error());
    }
    if (auto loaded = rpc_->loadCatalog(); !loaded) {
        return std::unexpected("function catalogue: " + loaded.error());
    }
    if (auto listening = releases_->start(); !listening) {
        return std::unexpected("release notifications: " + listening.error());
    }
    if (!server_->listen(config_.listenAddress, config_.port)) {
        return std::unexpected("listen: " + server_->errorString().toStdString());
    }
    return {};
}

bool Gateway::upgrade(const HttpRequest& request, QTcpSocket* socket) {
    return hub_->tryUpgrade(request, socket);
}

void Gateway::route(const HttpRequest& request, HttpResponder responder) {
    const QByteArray& path = request.path;
    if (path == "/health") {
        responder.respond(HttpResponse::json(200, QByteArray(R"({"status":"ok"})")));
        return;
    }
    if (path.startsWith(storagePrefix)) {
        responder.respond(storage_.serve(request, path.mid(storagePrefix.size())));
        return;
    }
    if (path == "/realtime/v1/websocket") {
        responder.respond(hub_->refusal(request).value_or(
            HttpResponse::json(400, errorBody("", "WebSocket handshake failed"))));
        return;
    }
    if (path.startsWith(rpcPrefix)) {
        if (const auto refusal = checkAnonKey(request, config_.anonKey)) {
            responder.respond(*refusal);
            return;
        }
        const QString name = QUrl::fromPercentEncoding(path.mid(rpcPrefix.size()));
        static const QRegularExpression validName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
        if (!validName.match(name).hasMatch()) {
            responder.respond(HttpResponse::json(
                404, errorBody("PGRST202", "Could not find the function public." +
                                               name.toStdString() + " in the schema cache")));
            return;
        }
        rpc_->handle(request, name.toStdString(), responder);
        return;
    }
    if (testEndpoints_ && path.startsWith(testPrefix)) {
        if (const auto refusal = checkAnonKey(request, config_.anonKey)) {
            responder.respond(*refusal);
            return;
        }
        responder.respond(testEndpoints_->handle(request, path.mid(testPrefix.size())));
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
