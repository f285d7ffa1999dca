#include "gateway/tcp_listener.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTcpSocket>

#include <cerrno>
#include <cstring>

namespace revodivi::gateway {

namespace {

// A shop's registers reconnect together after a restart or a network cut
// (two connections each: calls and realtime); a queue of 50 dropped most of
// 500 registers' first attempts into the kernel's 1, 3 and 7 s retries. The
// kernel caps it at net.core.somaxconn.
constexpr int kBacklog = 4096;
// While accepting waits for a descriptor, how often to try anyway: one may
// have been freed by something other than a connection (a database
// reconnect, a file served).
constexpr int kRetryMs = 1000;

// The address in the form bind() takes; its length, or 0 for a family other
// than IPv4 and IPv6.
socklen_t socketAddress(const QHostAddress& address, quint16 port, sockaddr_storage& storage) {
    storage = {};
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto* ipv4 = reinterpret_cast<sockaddr_in*>(&storage);
        ipv4->sin_family = AF_INET;
        ipv4->sin_port = htons(port);
        ipv4->sin_addr.s_addr = htonl(address.toIPv4Address());
        return sizeof(sockaddr_in);
    }
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto* ipv6 = reinterpret_cast<sockaddr_in6*>(&storage);
        ipv6->sin6_family = AF_INET6;
        ipv6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&ipv6->sin6_addr, &bytes, sizeof bytes);
        return sizeof(sockaddr_in6);
    }
    return 0;
}

// Failures of one waiting connection, not of the listener: it was aborted
// before it was taken, or Linux passes on a network error it already had.
// The next connection may be fine.
bool connectionFailed(int error) {
    switch (error) {
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
        return true;
    default:
        return false;
    }
}

} // namespace

TcpListener::TcpListener(QObject* parent)
    : QObject(parent) {
    m_retry.setSingleShot(true);
    m_retry.setInterval(kRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &TcpListener::resumeAccepting);
}

TcpListener::~TcpListener() {
    m_notifier.reset();
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
    }
}

bool TcpListener::listen(const QHostAddress& address, quint16 port) {
    sockaddr_storage storage;
    const socklen_t length = socketAddress(address, port, storage);
    if (length == 0) {
        m_errorString = QStringLiteral("unsupported address %1").arg(address.toString());
        return false;
    }
    m_descriptor = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_descriptor < 0) {
        return fail("socket");
    }
    // A restarted gateway may take its port back while old connections of
    // the last one linger, as QTcpServer allows on Unix.
    const int reuse = 1;
    if (::setsockopt(m_descriptor, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0) {
        return fail("setsockopt");
    }
    if (::bind(m_descriptor, reinterpret_cast<const sockaddr*>(&storage), length) != 0) {
        return fail("bind");
    }
    if (::listen(m_descriptor, kBacklog) != 0) {
        return fail("listen");
    }
    socklen_t boundLength = sizeof storage;
    if (::getsockname(m_descriptor, reinterpret_cast<sockaddr*>(&storage), &boundLength) != 0) {
        return fail("getsockname");
    }
    m_port = ntohs(storage.ss_family == AF_INET
                       ? reinterpret_cast<const sockaddr_in*>(&storage)->sin_port
                       : reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_port);
    m_notifier = std::make_unique<QSocketNotifier>(m_descriptor, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TcpListener::onReadable);
    return true;
}

bool TcpListener::fail(const char* call) {
    m_errorString = QStringLiteral("%1: %2").arg(QLatin1String(call),
                                                 QString::fromLocal8Bit(std::strerror(errno)));
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
        m_descriptor = -1;
    }
    return false;
}

void TcpListener::onReadable() {
    for (;;) {
        const int connection = ::accept4(m_descriptor, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            const int error = errno;
            if (error == EAGAIN || error == EWOULDBLOCK) {
                return;
            }
            if (connectionFailed(error)) {
                continue;
            }
            // EMFILE or ENFILE (or no memory for the socket): the connection
            // stays queued and the listening socket readable, so watching it
            // would wake the event loop again at once until a descriptor is
            // freed.
            pauseAccepting();
            return;
        }
        auto* socket = new QTcpSocket;
        if (!socket->setSocketDescriptor(connection)) {
            ::close(connection);
            delete socket;
            continue;
        }
        // By the time this runs the socket has closed its descriptor, also
        // when a WebSocket took it over.
        connect(socket, &QAbstractSocket::disconnected, this, &TcpListener::resumeAccepting,
                Qt::QueuedConnection);
        emit accepted(socket);
    }
}

void TcpListener::pauseAccepting() {
    m_notifier->setEnabled(false);
    m_retry.start();
}

void TcpListener::resumeAccepting() {
    if (!m_notifier || m_notifier->isEnabled()) {
        return;
    }
    m_retry.stop();
    m_notifier->setEnabled(true);
}

} // namespace revodivi::gateway
