#pragma once

#include "gateway/http_message.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class QTcpSocket;

namespace revodivi::gateway {

class HttpConnection;
class TcpListener;

// Answers one request. It may be kept and used after the handler returned;
// answering a connection that has gone away does nothing.
class HttpResponder {
public:
    HttpResponder(HttpConnection* connection, quint64 sequence);

    void respond(const HttpResponse& response) const;
    // Closes the connection without an answer, as a lost reply would.
    void drop() const;
    [[nodiscard]] bool connected() const;

private:
    QPointer<HttpConnection> m_connection;
    quint64 m_sequence;
};

using RequestHandler = std::function<void(const HttpRequest&, HttpResponder)>;
// Given a request that asks for a WebSocket, returns true when it took over
// the socket; otherwise the request is handled as an ordinary one.
using UpgradeHandler = std::function<bool(const HttpRequest&, QTcpSocket*)>;

// A small HTTP/1.1 server: keep-alive, one request at a time per connection,
// answers that may come later, and WebSocket hand-over. Qt HttpServer 6.4
// answers only from inside its handler call and gives upgrades to its own
// WebSocket server for every path, so it is not used here.
class HttpServer : public QObject {
    Q_OBJECT

public:
    explicit HttpServer(QObject* parent = nullptr);

    [[nodiscard]] bool listen(const QHostAddress& address, quint16 port);
    [[nodiscard]] quint16 port() const;
    [[nodiscard]] QString errorString() const;

    void setRequestHandler(RequestHandler handler) { m_requestHandler = std::move(handler); }
    void setUpgradeHandler(UpgradeHandler handler) { m_upgradeHandler = std::move(handler); }

private:
    friend class HttpConnection;
    void onAccepted(QTcpSocket* socket);

    TcpListener* m_listener;
    RequestHandler m_requestHandler;
    UpgradeHandler m_upgradeHandler;
};

class HttpConnection : public QObject {
    Q_OBJECT

public:
    HttpConnection(QTcpSocket* socket, HttpServer* server);

    void respond(quint64 sequence, const HttpResponse& response);
    void drop(quint64 sequence);
    [[nodiscard]] bool isCurrent(quint64 sequence) const;

private:
    void onReadyRead();
    static qsizetype maxPendingBytes();
    void processBuffer();
    bool tryUpgrade();
    void fail(int status);
    void close();

    QTcpSocket* m_socket;
    HttpServer* m_server;
    HttpRequestParser m_parser;
    QByteArray m_buffer;
    QTimer m_idleTimer;
    quint64 m_sequence = 0;
    bool m_busy = false;
    bool m_processing = false;
    bool m_firstRequest = true;
    bool m_keepAlive = true;
    bool m_headRequest = false;
    bool m_continueSent = false;
};

} // namespace revodivi::gateway
