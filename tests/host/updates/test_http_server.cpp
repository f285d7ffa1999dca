#include "tests/host/updates/test_http_server.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

namespace revodivi::host::testing {

namespace {

constexpr qsizetype kPieceBytes = qsizetype{16} * 1024;

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

TestHttpServer::TestHttpServer() {
    connect(&m_server, &QTcpServer::newConnection, this, &TestHttpServer::accept);
    m_server.listen(QHostAddress::LocalHost, 0);
}

QUrl TestHttpServer::url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
}

void TestHttpServer::respond(const QString& path, Response response) {
    m_responses.insert(path.toUtf8(), std::move(response));
}

void TestHttpServer::serveDirectory(const QString& prefix, const QString& directory) {
    m_directoryPrefix = prefix;
    m_directory = directory;
}

void TestHttpServer::accept() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

TestHttpServer::Response TestHttpServer::answerFor(const QByteArray& path) const {
    if (const auto found = m_responses.find(path); found != m_responses.end())
        return *found;
    const QString decoded = QUrl::fromPercentEncoding(path);
    if (!m_directory.isEmpty() && decoded.startsWith(m_directoryPrefix) &&
        !decoded.contains(QLatin1String(".."))) {
        QFile file(QDir(m_directory).filePath(decoded.mid(m_directoryPrefix.size())));
        if (file.open(QIODevice::ReadOnly))
            return Response{.status = 200, .body = file.readAll()};
    }
    return Response{.status = 404, .body = "not found"};
}

void TestHttpServer::read(QTcpSocket* socket) {
    QByteArray& buffer = m_buffers[socket];
    buffer.append(socket->readAll());
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;

    const QList<QByteArray> lines = buffer.left(end).split('\n');
    buffer.clear();
    const QList<QByteArray> requestLine = lines.front().trimmed().split(' ');
    Request request;
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const qsizetype colon = lines[index].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[index].left(colon).trimmed().toLower(),
                                   lines[index].mid(colon + 1).trimmed());
    }
    m_requests.append(request);

    const Response response = answerFor(request.path);
    if (response.stall)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                      reasonPhrase(response.status) + "\r\n";
    if (response.sendContentLength && response.status != 204)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (response.stallAfterBytes) {
        socket->write(response.body.left(*response.stallAfterBytes));
        return;
    }
    if (response.pieceIntervalMs) {
        trickle(socket, response.body, *response.pieceIntervalMs);
        return;
    }
    // Several writes, so a larger body reaches the client in pieces.
    for (qsizetype offset = 0; offset < response.body.size(); offset += kPieceBytes)
        socket->write(response.body.mid(offset, kPieceBytes));
    socket->disconnectFromHost();
}

void TestHttpServer::trickle(QTcpSocket* socket, QByteArray rest, int intervalMs) {
    // The socket is the timer's context: a client that has gone ends it.
    QTimer::singleShot(intervalMs, socket, [this, socket, rest, intervalMs] {
        socket->write(rest.left(kPieceBytes));
        if (rest.size() > kPieceBytes)
            trickle(socket, rest.mid(kPieceBytes), intervalMs);
        else
            socket->disconnectFromHost();
    });
}

} // namespace revodivi::host::testing
