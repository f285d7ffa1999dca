#pragma once

#include "gateway/realtime_frames.h"

#include <QObject>

#include <map>
#include <memory>
#include <string>

class QWebSocket;

namespace revodivi::gateway {

class RealtimeHub;

// One client WebSocket speaking the Phoenix channel protocol: joins, leaves,
// heartbeats and broadcasts between clients.
class RealtimeSession : public QObject {
    Q_OBJECT

public:
    RealtimeSession(std::unique_ptr<QWebSocket> socket, RealtimeHub& hub, std::string anonKey);
    ~RealtimeSession() override;

    [[nodiscard]] bool hasJoined(const std::string& topic) const;
    [[nodiscard]] bool receivesOwnBroadcasts(const std::string& topic) const;
    void sendText(const QByteArray& frame);
    void sendBinary(const QByteArray& frame);

signals:
    void closed(RealtimeSession* session);

private:
    struct Channel {
        nlohmann::ordered_json joinRef;
        bool self = false;
        bool ack = false;
    };

    void onTextMessage(const QString& text);

    void handleTextMessage(const QString& text);
    void reply(const PhoenixMessage& request, const std::string& status,
               nlohmann::ordered_json response);
    void join(const PhoenixMessage& message);
    void leave(const PhoenixMessage& message);
    void clientBroadcast(const PhoenixMessage& message);

    std::unique_ptr<QWebSocket> m_socket;
    RealtimeHub& m_hub;
    std::string m_anonKey;
    std::map<std::string, Channel> m_channels;
};

} // namespace revodivi::gateway
