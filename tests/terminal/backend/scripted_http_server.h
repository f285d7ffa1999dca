#pragma once

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <deque>
#include <map>
#include <vector>

namespace revodivi::backend::testing {

/// An HTTP/1.1 server of the test's own that answers each request with the
/// next scripted reply, so answers the real backend cannot give on demand
/// (empty bodies, odd statuses, silence, a dropped connection) are easy.
class ScriptedHttpServer : public QObject {
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        int delayMs = 0;
        /// Resets the connection instead of answering.
        bool drop = false;
        /// Closes the connection in good order instead of answering.
        bool hangUp = false;
        /// Keeps the connection open and never answers.
        bool silent = false;
    };

    struct Request {
        QByteArray method;
        QByteArray path;
        std::map<QByteArray, QByteArray> headers; // lower-case names
        QByteArray body;
    };

    ScriptedHttpServer() {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    [[nodiscard]] QString baseUrl() const {
        return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort());
    }

    void script(Reply reply) { m_replies.push_back(std::move(reply)); }

    std::vector<Request> requests;

private:
    void read(QTcpSocket* socket) {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.front().trimmed().split(' ');
        request.method = requestLine.value(0);
        request.path = requestLine.value(1);
        for (qsizetype index = 1; index < lines.size(); ++index) {
            const qsizetype colon = lines[index].indexOf(':');
            if (colon > 0)
                request.headers[lines[index].left(colon).trimmed().toLower()] =
                    lines[index].mid(colon + 1).trimmed();
        }
        const qsizetype length = request.headers["content-length"].toLongLong();
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        requests.push_back(request);

        const Reply reply = m_replies.empty() ? Reply{} : m_replies.front();
        if (!m_replies.empty())
            m_replies.pop_front();
        if (reply.silent)
            return;
        QTimer::singleShot(reply.delayMs, socket, [socket, reply] {
            if (reply.drop) {
                socket->abort();
                return;
            }
            if (reply.hangUp) {
                socket->disconnectFromHost();
                return;
            }
            QByteArray answer = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
            answer += "Content-Type: application/json\r\n";
            answer += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
            answer += reply.body;
            socket->write(answer);
        });
    }

    QTcpServer m_server;
    std::deque<Reply> m_replies;
    std::map<QTcpSocket*, QByteArray> m_buffers;
};

} // namespace revodivi::backend::testing
