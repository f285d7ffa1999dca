#pragma once

#include "terminal/backend/realtime_frames.h"

#include <QWebSocket>
#include <QWebSocketServer>

#include <memory>
#include <vector>

namespace revodivi::backend::testing {

/// A realtime server of the test's own: it records what the client sends and
/// answers only what the test tells it to, so silence and odd frames can be
/// produced on demand.
class ScriptedRealtimeServer : public QObject {
public:
    ScriptedRealtimeServer()
        : m_server(QStringLiteral("scripted"), QWebSocketServer::NonSecureMode) {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            while (QWebSocket* socket = m_server.nextPendingConnection()) {
                ++connections;
                lastRequestUrl = socket->requestUrl();
                connect(socket, &QWebSocket::textMessageReceived, this,
                        [this](const QString& text) {
                            if (auto message = decodeTextFrame(text))
                                received.push_back(*message);
                        });
                connect(socket, &QWebSocket::disconnected, this, [this, socket] {
                    ++disconnections;
                    if (m_socket == socket)
                        m_socket = nullptr;
                    socket->deleteLater();
                });
                m_socket = socket;
            }
        });
    }

    [[nodiscard]] QUrl url() const {
        return QUrl(QStringLiteral("ws://127.0.0.1:%1/realtime/v1/websocket?apikey=anon&vsn=2.0.0")
                        .arg(m_server.serverPort()));
    }

    [[nodiscard]] bool hasClient() const { return m_socket != nullptr; }

    void sendText(const RealtimeMessage& message) {
        m_socket->sendTextMessage(encodeTextFrame(message));
    }
    void sendRaw(const QString& text) { m_socket->sendTextMessage(text); }
    void sendBinary(const QByteArray& frame) { m_socket->sendBinaryMessage(frame); }
    void dropClient() { m_socket->abort(); }
    void stopListening() { m_server.close(); }
    void listenAgain(quint16 port) { m_server.listen(QHostAddress::LocalHost, port); }
    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }

    /// The messages of one event, in arrival order.
    [[nodiscard]] std::vector<RealtimeMessage> messages(const std::string& event) const {
        std::vector<RealtimeMessage> matching;
        for (const auto& message : received)
            if (message.event == event)
                matching.push_back(message);
        return matching;
    }

    std::vector<RealtimeMessage> received;
    int connections = 0;
    int disconnections = 0;
    QUrl lastRequestUrl;

private:
    QWebSocketServer m_server;
    QWebSocket* m_socket = nullptr;
};

} // namespace revodivi::backend::testing
