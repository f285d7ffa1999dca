#pragma once

#include "gateway/config.h"
#include "gateway/http_message.h"

#include <nlohmann/json.hpp>

#include <QObject>

#include <memory>
#include <set>
#include <string>

class QTcpSocket;
class QWebSocketServer;

namespace revodivi::gateway {

class RealtimeSession;

// The Realtime endpoint: takes over WebSocket handshakes on
// /realtime/v1/websocket and delivers broadcasts to the joined sessions.
class RealtimeHub : public QObject {
    Q_OBJECT

public:
    RealtimeHub(std::string anonKey, BroadcastForm defaultForm, QObject* parent = nullptr);
    ~RealtimeHub() override;

    // Why a handshake request may not open a session, or nothing when it may.
    [[nodiscard]] std::optional<HttpResponse> refusal(const HttpRequest& request) const;
    // Takes the socket when the request may open a session.
    [[nodiscard]] bool tryUpgrade(const HttpRequest& request, QTcpSocket* socket);

    // Sends a broadcast to every session joined to the topic; returns how many.
    int broadcast(const std::string& topic, const std::string& event,
                  const nlohmann::ordered_json& payload, BroadcastForm form);
    int broadcast(const std::string& topic, const std::string& event,
                  const nlohmann::ordered_json& payload) {
        return broadcast(topic, event, payload, m_defaultForm);
    }
    // A broadcast sent by a client to the others on its channel.
    void relay(RealtimeSession* from, const std::string& topic, const std::string& event,
               const nlohmann::ordered_json& payload);
    [[nodiscard]] int sessionCount() const { return static_cast<int>(m_sessions.size()); }

private:
    void onNewConnection();

    std::string m_anonKey;
    BroadcastForm m_defaultForm;
    QWebSocketServer* m_server;
    std::set<RealtimeSession*> m_sessions;
};

} // namespace revodivi::gateway
