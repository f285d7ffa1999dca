#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QSocketNotifier;
class QTcpSocket;

namespace revodivi::gateway {

// A listening TCP socket that hands over each connection it accepts.
//
// QTcpServer (Qt 6.4) is not used for this: when accept() fails with EMFILE
// it keeps watching the listening socket, which stays readable while a
// connection waits, so at the descriptor limit the event loop spins at full
// speed until a connection closes. Here accepting pauses instead, and
// resumes when a connection handed out ends (its descriptor is free again)
// or, for descriptors freed elsewhere, on a slow retry.
class TcpListener : public QObject {
    Q_OBJECT

public:
    explicit TcpListener(QObject* parent = nullptr);
    ~TcpListener() override;
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    [[nodiscard]] bool listen(const QHostAddress& address, quint16 port);
    [[nodiscard]] quint16 port() const { return m_port; }
    [[nodiscard]] QString errorString() const { return m_errorString; }

signals:
    // A connected socket without a parent; the receiver takes it.
    void accepted(QTcpSocket* socket);

private:
    void onReadable();
    void pauseAccepting();
    void resumeAccepting();
    [[nodiscard]] bool fail(const char* call);

    int m_descriptor = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_retry;
    quint16 m_port = 0;
    QString m_errorString;
};

} // namespace revodivi::gateway
