#include "gateway/http_server.h"

#include "gateway/tcp_listener.h"

#include <QTcpSocket>

namespace revodivi::gateway {

namespace {
constexpr int kIdleTimeoutMs = 75000;
}

HttpResponder::HttpResponder(HttpConnection* connection, quint64 sequence)
    : m_connection(connection)
    , m_sequence(sequence) {}

void HttpResponder::respond(const HttpResponse& response) const {
    if (m_connection) {
        m_connection->respond(m_sequence, response);
    }
}

void HttpResponder::drop() const {
    if (m_connection) {
        m_connection->drop(m_sequence);
    }
}

bool HttpResponder::connected() const {
    return m_connection && m_connection->isCurrent(m_sequence);
}

HttpServer::HttpServer(QObject* parent)
    : QObject(parent)
    , m_listener(new TcpListener(this)) {
    connect(m_listener, &TcpListener::accepted, this, &HttpServer::onAccepted);
}

bool HttpServer::listen(const QHostAddress& address, quint16 port) {
    return m_listener->listen(address, port);
}

quint16 HttpServer::port() const {
    return m_listener->port();
}

QString HttpServer::errorString() const {
    return m_listener->errorString();
}

void HttpServer::onAccepted(QTcpSocket* socket) {
    new HttpConnection(socket, this);
}

HttpConnection::HttpConnection(QTcpSocket* socket, HttpServer* server)
    : QObject(server)
    , m_socket(socket)
    , m_server(server) {
    m_socket->setParent(this);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(kIdleTimeoutMs);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] {
        if (!m_busy) {
            close();
        }
    });
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    m_idleTimer.start();
    if (m_socket->bytesAvailable() > 0) {
        QMetaObject::invokeMethod(this, &HttpConnection::onReadyRead, Qt::QueuedConnection);
    }
}

bool HttpConnection::isCurrent(quint64 sequence) const {
    return m_socket && m_busy && sequence == m_sequence;
}

void HttpConnection::onReadyRead() {
    if (!m_socket) {
        return;
    }
    m_idleTimer.start();
    if (m_firstRequest && m_buffer.isEmpty() && tryUpgrade()) {
        return;
    }
    // While a call runs, a client may pipeline more: take no more than one
    // request's worth, so a client cannot grow the buffer without bound; the
    // rest waits in the socket until the answer has gone out.
    if (m_busy && m_buffer.size() > maxPendingBytes()) {
        return;
    }
    m_buffer += m_socket->readAll();
    processBuffer();
}

qsizetype HttpConnection::maxPendingBytes() {
    return HttpRequestParser::kMaxHeadBytes + HttpRequestParser::kMaxBodyBytes + 4;
}

// Looks at the first request without reading it, so that a WebSocket
// handshake can be handed over with its bytes still in the socket.
bool HttpConnection::tryUpgrade() {
    const QByteArray head = m_socket->peek(HttpRequestParser::kMaxHeadBytes + 4);
    HttpRequest request;
    qsizetype headLength = 0;
    qsizetype contentLength = 0;
    int failure = 400;
    const auto state =
        HttpRequestParser::parseHead(head, request, headLength, contentLength, failure);
    if (state == HttpRequestParser::State::NeedMore) {
        return true; // wait for the rest of the head before reading anything
    }
    m_firstRequest = false;
    if (state != HttpRequestParser::State::Complete || !request.isWebSocketUpgrade() ||
        !m_server->m_upgradeHandler) {
        return false;
    }
    QTcpSocket* socket = m_socket;
    socket->disconnect(this);
    m_idleTimer.stop();
    m_socket = nullptr;
    socket->setParent(nullptr);
    if (m_server->m_upgradeHandler(request, socket)) {
        deleteLater();
        return true;
    }
    // Refused: keep the socket and answer the request as an ordinary one.
    m_socket = socket;
    m_socket->setParent(this);
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    return false;
}

void HttpConnection::processBuffer() {
    if (m_processing) {
        return;
    }
    m_processing = true;
    while (m_socket && !m_busy) {
        const auto state = m_parser.feed(m_buffer);
        if (state == HttpRequestParser::State::Failed) {
            fail(m_parser.failureStatus());
            break;
        }
        if (state == HttpRequestParser::State::NeedMore) {
            if (m_parser.expectsContinue() && !m_continueSent) {
                m_continueSent = true;
                m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            }
            break;
        }
        m_continueSent = false;
        HttpRequest request = m_parser.take();
        m_busy = true;
        ++m_sequence;
        m_keepAlive = request.wantsKeepAlive();
        m_headRequest = request.method == "HEAD";
        if (m_server->m_requestHandler) {
            m_server->m_requestHandler(request, HttpResponder(this, m_sequence));
        } else {
            respond(m_sequence, HttpResponse::empty(404));
        }
    }
    m_processing = false;
}

void HttpConnection::respond(quint64 sequence, const HttpResponse& response) {
    if (!isCurrent(sequence)) {
        return;
    }
    m_socket->write(serializeResponse(response, m_keepAlive, m_headRequest));
    // Send now rather than on the next turn of the event loop.
    m_socket->flush();
    m_busy = false;
    m_idleTimer.start();
    if (!m_keepAlive) {
        close();
        return;
    }
    if (m_socket->bytesAvailable() > 0) {
        m_buffer += m_socket->readAll();
    }
    if (!m_buffer.isEmpty()) {
        processBuffer();
    }
}

void HttpConnection::drop(quint64 sequence) {
    if (!isCurrent(sequence)) {
        return;
    }
    m_busy = false;
    m_socket->abort();
}

void HttpConnection::fail(int status) {
    m_keepAlive = false;
    m_headRequest = false;
    m_busy = true;
    ++m_sequence;
    const std::string body =
        R"({"code":"PGRST102","message":"Invalid request","details":null,"hint":null})";
    respond(m_sequence, HttpResponse::json(status, body));
}

void HttpConnection::close() {
    if (m_socket) {
        m_socket->disconnectFromHost();
    }
}

} // namespace revodivi::gateway
