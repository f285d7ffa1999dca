#include "gateway/http_server.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace revodivi::gateway {

namespace {
constexpr int idleTimeoutMs = 75000;
}

HttpResponder::HttpResponder(HttpConnection* connection, quint64 sequence)
    : connection_(connection)
    , sequence_(sequence) {}

void HttpResponder::respond(const HttpResponse& response) const {
    if (connection_) {
        connection_->respond(sequence_, response);
    }
}

void HttpResponder::drop() const {
    if (connection_) {
        connection_->drop(sequence_);
    }
}

bool HttpResponder::connected() const {
    return connection_ && connection_->isCurrent(sequence_);
}

HttpServer::HttpServer(QObject* parent)
    : QObject(parent)
    , server_(new QTcpServer(this)) {
    connect(server_, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
}

bool HttpServer::listen(const QHostAddress& address, quint16 port) {
    return server_->listen(address, port);
}

quint16 HttpServer::port() const {
    return server_->serverPort();
}

QString HttpServer::errorString() const {
    return server_->errorString();
}

void HttpServer::onNewConnection() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        new HttpConnection(socket, this);
    }
}

HttpConnection::HttpConnection(QTcpSocket* socket, HttpServer* server)
    : QObject(server)
    , socket_(socket)
    , server_(server) {
    socket_->setParent(this);
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    idleTimer_.setSingleShot(true);
    idleTimer_.setInterval(idleTimeoutMs);
    connect(&idleTimer_, &QTimer::timeout, this, [this] {
        if (!busy_) {
            close();
        }
    });
    connect(socket_, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    idleTimer_.start();
    if (socket_->bytesAvailable() > 0) {
        QMetaObject::invokeMethod(this, &HttpConnection::onReadyRead, Qt::QueuedConnection);
    }
}

bool HttpConnection::isCurrent(quint64 sequence) const {
    return socket_ && busy_ && sequence == sequence_;
}

void HttpConnection::onReadyRead() {
    if (!socket_) {
        return;
    }
    idleTimer_.start();
    if (firstRequest_ && buffer_.isEmpty() && tryUpgrade()) {
        return;
    }
    // While a call runs, a client may pipeline more: take no more than one
    // request's worth, so a client cannot grow the buffer without bound; the
    // rest waits in the socket until the answer has gone out.
    if (busy_ && buffer_.size() > maxPendingBytes()) {
        return;
    }
    buffer_ += socket_->readAll();
    processBuffer();
}

qsizetype HttpConnection::maxPendingBytes() {
    return HttpRequestParser::maxHeadBytes + HttpRequestParser::maxBodyBytes + 4;
}

// Looks at the first request without reading it, so that a WebSocket
// handshake can be handed over with its bytes still in the socket.
bool HttpConnection::tryUpgrade() {
    const QByteArray head = socket_->peek(HttpRequestParser::maxHeadBytes + 4);
    HttpRequest request;
    qsizetype headLength = 0;
    qsizetype contentLength = 0;
    int failure = 400;
    const auto state =
        HttpRequestParser::parseHead(head, request, headLength, contentLength, failure);
    if (state == HttpRequestParser::State::NeedMore) {
        return true; // wait for the rest of the head before reading anything
    }
    firstRequest_ = false;
    if (state != HttpRequestParser::State::Complete || !request.isWebSocketUpgrade() ||
        !server_->upgradeHandler_) {
        return false;
    }
    QTcpSocket* socket = socket_;
    socket->disconnect(this);
    idleTimer_.stop();
    socket_ = nullptr;
    socket->setParent(nullptr);
    if (server_->upgradeHandler_(request, socket)) {
        deleteLater();
        return true;
    }
    // Refused: keep the socket and answer the request as an ordinary one.
    socket_ = socket;
    socket_->setParent(this);
    connect(socket_, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    return false;
}

void HttpConnection::processBuffer() {
    if (processing_) {
        return;
    }
    processing_ = true;
    while (socket_ && !busy_) {
        const auto state = parser_.feed(buffer_);
        if (state == HttpRequestParser::State::Failed) {
            fail(parser_.failureStatus());
            break;
        }
        if (state == HttpRequestParser::State::NeedMore) {
            if (parser_.expectsContinue() && !continueSent_) {
                continueSent_ = true;
                socket_->write("HTTP/1.1 100 Continue\r\n\r\n");
            }
            break;
        }
        continueSent_ = false;
        HttpRequest request = parser_.take();
        busy_ = true;
        ++sequence_;
        keepAlive_ = request.wantsKeepAlive();
        headRequest_ = request.method == "HEAD";
        if (server_->requestHandler_) {
            server_->requestHandler_(request, HttpResponder(this, sequence_));
        } else {
            respond(sequence_, HttpResponse::empty(404));
        }
    }
    processing_ = false;
}

void HttpConnection::respond(quint64 sequence, const HttpResponse& response) {
    if (!isCurrent(sequence)) {
        return;
    }
    socket_->write(serializeResponse(response, keepAlive_, headRequest_));
    // Send now rather than on the next turn of the event loop.
    socket_->flush();
    busy_ = false;
    idleTimer_.start();
    if (!keepAlive_) {
        close();
        return;
    }
    if (socket_->bytesAvailable() > 0) {
        buffer_ += socket_->readAll();
    }
    if (!buffer_.isEmpty()) {
        processBuffer();
    }
}

void HttpConnection::drop(quint64 sequence) {
    if (!isCurrent(sequence)) {
        return;
    }
    busy_ = false;
    socket_->abort();
}

void HttpConnection::fail(int status) {
    keepAlive_ = false;
    headRequest_ = false;
    busy_ = true;
    ++sequence_;
    const std::string body =
        R"({"code":"PGRST102","message":"Invalid request","details":null,"hint":null})";
    respond(sequence_, HttpResponse::json(status, body));
}

void HttpConnection::close() {
    if (socket_) {
        socket_->disconnectFromHost();
    }
}

} // namespace revodivi::gateway
