#include "gateway/realtime_hub.h"

#include "gateway/error_mapping.h"
#include "gateway/realtime_session.h"
#include "gateway/request_auth.h"

#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

namespace revodivi::gateway {

RealtimeHub::RealtimeHub(std::string anonKey, BroadcastForm defaultForm, QObject* parent)
    : QObject(parent)
    , m_anonKey(std::move(anonKey))
    , m_defaultForm(defaultForm)
    , m_server(new QWebSocketServer(QStringLiteral("revodivi-gateway"),
                                    QWebSocketServer::NonSecureMode, this)) {
    connect(m_server, &QWebSocketServer::newConnection, this, &RealtimeHub::onNewConnection);
}

RealtimeHub::~RealtimeHub() {
    for (RealtimeSession* session : m_sessions) {
        session->disconnect(this);
        delete session;
    }
}

std::optional<HttpResponse> RealtimeHub::refusal(const HttpRequest& request) const {
    if (!request.isWebSocketUpgrade()) {
        return HttpResponse::json(426, errorBody("", "Upgrade to a WebSocket"));
    }
    if (const auto apiKeyRefusal = checkAnonKey(request, m_anonKey)) {
        return apiKeyRefusal;
    }
    if (request.queryValue("vsn").value_or(QByteArray()) != "2.0.0") {
        return HttpResponse::json(400,
                                  errorBody("", "Only serializer version 2.0.0 is spoken here"));
    }
    return std::nullopt;
}

bool RealtimeHub::tryUpgrade(const HttpRequest& request, QTcpSocket* socket) {
    if (request.path != "/realtime/v1/websocket" || refusal(request)) {
        return false;
    }
    m_server->handleConnection(socket);
    // The handshake bytes are already waiting in the socket.
    emit socket->readyRead();
    return true;
}

void RealtimeHub::onNewConnection() {
    while (m_server->hasPendingConnections()) {
        std::unique_ptr<QWebSocket> socket(m_server->nextPendingConnection());
        auto* session = new RealtimeSession(std::move(socket), *this, m_anonKey);
        m_sessions.insert(session);
        connect(session, &RealtimeSession::closed, this, [this](RealtimeSession* closed) {
            m_sessions.erase(closed);
            closed->deleteLater();
        });
    }
}

int RealtimeHub::broadcast(const std::string& topic, const std::string& event,
                           const nlohmann::ordered_json& payload, BroadcastForm form) {
    const QByteArray text = encodeTextBroadcast(topic, event, payload);
    const auto binary = encodeUserBroadcast(topic, event, payload);
    int delivered = 0;
    for (RealtimeSession* session : m_sessions) {
        if (!session->hasJoined(topic)) {
            continue;
        }
        if (form == BroadcastForm::Binary && binary) {
            session->sendBinary(*binary);
        } else {
            session->sendText(text);
        }
        ++delivered;
    }
    return delivered;
}

void RealtimeHub::relay(RealtimeSession* from, const std::string& topic, const std::string& event,
                        const nlohmann::ordered_json& payload) {
    const QByteArray text = encodeTextBroadcast(topic, event, payload);
    for (RealtimeSession* session : m_sessions) {
        if (session->hasJoined(topic) &&
            (session != from || session->receivesOwnBroadcasts(topic))) {
            session->sendText(text);
        }
    }
}

} // namespace revodivi::gateway
