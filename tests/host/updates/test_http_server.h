#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <optional>

class QTcpSocket;

namespace revodivi::host::testing {

/// A loopback HTTP/1.1 server for the updater's tests: fixed answers by
/// path, files from a directory, and the misbehaviour the updater must
/// survive (no length header, a stall).
class TestHttpServer : public QObject {
public:
    struct Response {
        int status = 200;
        QByteArray body;
        /// Without a length the body ends when the connection closes.
        bool sendContentLength = true;
        /// Sends nothing at all and keeps the connection open.
        bool stall = false;
        /// Sends the headers and this many body bytes, then nothing more.
        std::optional<qsizetype> stallAfterBytes;
        /// Sends the body in pieces of 16 KiB, one every this many
        /// milliseconds: slow, but never silent for longer.
        std::optional<int> pieceIntervalMs;
    };

    struct Request {
        QByteArray method;
        QByteArray path;
        /// Header names in lower case.
        QHash<QByteArray, QByteArray> headers;
    };

    TestHttpServer();

    [[nodiscard]] QUrl url(const QString& path) const;
    void respond(const QString& path, Response response);
    /// Answers GETs below `prefix` with the files under `directory`.
    void serveDirectory(const QString& prefix, const QString& directory);
    [[nodiscard]] const QList<Request>& requests() const { return m_requests; }

private:
    void accept();
    void read(QTcpSocket* socket);
    Response answerFor(const QByteArray& path) const;
    void trickle(QTcpSocket* socket, QByteArray rest, int intervalMs);

    QTcpServer m_server;
    QHash<QByteArray, Response> m_responses;
    QString m_directoryPrefix;
    QString m_directory;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<Request> m_requests;
};

} // namespace revodivi::host::testing
