#include "terminal/backend/release_channel.h"

#include "terminal/domain/json_fields.h"

#include <QNetworkRequest>

#include <algorithm>
#include <array>

namespace revodivi::backend {

namespace {

using namespace std::chrono_literals;

constexpr std::array kBackoff{1000ms, 2000ms, 5000ms, 10000ms};
constexpr auto kJoinTimeout = 10000ms;
// The socket's opening (connection and upgrade) has no limit of its own: a
// server that accepts and never answers the upgrade would leave the channel
// waiting for good, with no heartbeat yet to notice.
constexpr auto kOpenTimeout = 10000ms;
constexpr auto kHeartbeatInterval = 25000ms;

std::chrono::milliseconds backoff(int tries) {
    return kBackoff[static_cast<std::size_t>(std::min<int>(tries, kBackoff.size() - 1))];
}

bool isReleaseEvent(std::string_view event) {
    constexpr std::string_view release = "release";
    return std::ranges::equal(event, release, [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b;
    });
}

} // namespace

ReleaseChannel::ReleaseChannel(QUrl socketUrl, QString anonKey, Scheduler& scheduler,
                               QObject* parent)
    : QObject(parent)
    , m_url(std::move(socketUrl))
    , m_anonKey(std::move(anonKey))
    , m_scheduler(scheduler) {
    connect(&m_socket, &QWebSocket::stateChanged, this, &ReleaseChannel::onStateChanged);
    connect(&m_socket, &QWebSocket::textMessageReceived, this, &ReleaseChannel::onTextMessage);
    connect(&m_socket, &QWebSocket::binaryMessageReceived, this, &ReleaseChannel::onBinaryMessage);
}

ReleaseChannel::~ReleaseChannel() {
    m_socket.disconnect(this);
    cancelTimer(m_openTimer);
    cancelTimer(m_reconnectTimer);
    cancelTimer(m_heartbeatTimer);
    for (auto& [id, channel] : m_channels) {
        cancelTimer(channel.joinTimeout);
        cancelTimer(channel.rejoinTimer);
    }
}

std::function<void()> ReleaseChannel::subscribe(std::function<void()> handler) {
    const ChannelId id = m_nextChannelId++;
    m_channels.emplace(id, Channel{.handler = std::move(handler)});
    if (m_connected)
        join(id);
    else if (m_socket.state() == QAbstractSocket::UnconnectedState && !m_reconnectTimer)
        openSocket();
    return [this, id, left = false]() mutable {
        if (!std::exchange(left, true))
            leave(id);
    };
}

void ReleaseChannel::openSocket() {
    cancelTimer(m_openTimer);
    m_openTimer = m_scheduler.schedule(kOpenTimeout, [this] {
        m_openTimer.reset();
        // Aborting ends in the unconnected state, which reconnects later.
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            m_socket.abort();
    });
    m_socket.open(QNetworkRequest(m_url));
}

void ReleaseChannel::onStateChanged(QAbstractSocket::SocketState state) {
    if (state == QAbstractSocket::ConnectedState) {
        onConnected();
    } else if (state == QAbstractSocket::UnconnectedState) {
        cancelTimer(m_openTimer);
        const bool wasAsked = std::exchange(m_closeRequested, false);
        m_connected = false;
        if (!wasAsked) {
            onConnectionLost();
        } else if (!m_channels.empty()) {
            // Somebody subscribed while the socket was closing: open it again,
            // outside the socket's own state change.
            QMetaObject::invokeMethod(this, &ReleaseChannel::openSocket, Qt::QueuedConnection);
        }
    }
}

void ReleaseChannel::onConnected() {
    cancelTimer(m_openTimer);
    m_connected = true;
    m_reconnectTries = 0;
    m_pendingHeartbeat.reset();
    m_heartbeatTimer = m_scheduler.schedule(kHeartbeatInterval, [this] { heartbeat(); });
    for (auto& [id, channel] : m_channels) {
        cancelTimer(channel.rejoinTimer);
        join(id);
    }
}

void ReleaseChannel::onConnectionLost() {
    cancelTimer(m_heartbeatTimer);
    m_pendingHeartbeat.reset();
    for (auto& [id, channel] : m_channels) {
        cancelTimer(channel.joinTimeout);
        cancelTimer(channel.rejoinTimer);
        channel.state = JoinState::Closed;
    }
    if (!m_channels.empty())
        reconnectLater();
}

void ReleaseChannel::reconnectLater() {
    if (m_reconnectTimer)
        return;
    m_reconnectTimer = m_scheduler.schedule(backoff(m_reconnectTries++), [this] {
        m_reconnectTimer.reset();
        if (!m_channels.empty() && m_socket.state() == QAbstractSocket::UnconnectedState)
            openSocket();
    });
}

void ReleaseChannel::join(ChannelId id) {
    Channel& channel = m_channels.at(id);
    const std::string ref = nextRef();
    channel.joinRef = ref;
    channel.state = JoinState::Joining;
    Json payload = {{"config",
                     {{"broadcast", {{"ack", false}, {"self", false}}},
                      {"presence", {{"key", ""}, {"enabled", false}}},
                      {"postgres_changes", Json::array()},
                      {"private", false}}},
                    {"access_token", m_anonKey.toStdString()}};
    send({ref, ref, kTopic, "phx_join", std::move(payload)});
    cancelTimer(channel.joinTimeout);
    channel.joinTimeout = m_scheduler.schedule(kJoinTimeout, [this, id] {
        const auto found = m_channels.find(id);
        if (found == m_channels.end())
            return;
        found->second.joinTimeout.reset();
        found->second.state = JoinState::Closed;
        rejoinLater(id);
    });
}

void ReleaseChannel::rejoinLater(ChannelId id) {
    Channel& channel = m_channels.at(id);
    cancelTimer(channel.rejoinTimer);
    channel.rejoinTimer = m_scheduler.schedule(backoff(channel.rejoinTries++), [this, id] {
        const auto found = m_channels.find(id);
        if (found == m_channels.end())
            return;
        found->second.rejoinTimer.reset();
        // Without a connection the next connect joins every channel.
        if (m_connected)
            join(id);
    });
}

void ReleaseChannel::leave(ChannelId id) {
    const auto found = m_channels.find(id);
    if (found == m_channels.end())
        return;
    Channel& channel = found->second;
    cancelTimer(channel.joinTimeout);
    cancelTimer(channel.rejoinTimer);
    if (m_connected && channel.state != JoinState::Closed)
        send({channel.joinRef, nextRef(), kTopic, "phx_leave", Json::object()});
    m_channels.erase(found);
    if (!m_channels.empty())
        return;
    cancelTimer(m_reconnectTimer);
    cancelTimer(m_heartbeatTimer);
    m_pendingHeartbeat.reset();
    if (m_socket.state() != QAbstractSocket::UnconnectedState) {
        m_closeRequested = true;
        m_socket.close();
    }
}

void ReleaseChannel::heartbeat() {
    m_heartbeatTimer.reset();
    if (m_pendingHeartbeat) {
        // The previous heartbeat was never answered: the connection is dead
        // even if the socket has not noticed. Reconnect.
        m_socket.abort();
        return;
    }
    const std::string ref = nextRef();
    m_pendingHeartbeat = ref;
    send({std::nullopt, ref, "phoenix", "heartbeat", Json::object()});
    m_heartbeatTimer = m_scheduler.schedule(kHeartbeatInterval, [this] { heartbeat(); });
}

void ReleaseChannel::onTextMessage(const QString& text) {
    const auto message = decodeTextFrame(text);
    if (!message)
        return;
    if (message->topic == "phoenix") {
        if (message->event == "phx_reply" && message->ref == m_pendingHeartbeat)
            m_pendingHeartbeat.reset();
        return;
    }
    if (message->topic != kTopic)
        return;

    if (const auto event = broadcastEventName(*message)) {
        if (isReleaseEvent(*event)) {
            std::vector<ChannelId> ids;
            for (const auto& [id, channel] : m_channels)
                ids.push_back(id);
            notify(ids);
        }
        return;
    }

    std::vector<ChannelId> joined;
    std::vector<ChannelId> failed;
    for (auto& [id, channel] : m_channels) {
        if (channel.state == JoinState::Closed)
            continue;
        if (message->event == "phx_reply" && channel.state == JoinState::Joining &&
            message->ref == channel.joinRef) {
            cancelTimer(channel.joinTimeout);
            // A status that is not text is a refusal like any other.
            const bool ok = domain::readText(message->payload, "status") == "ok";
            if (ok) {
                channel.state = JoinState::Joined;
                channel.rejoinTries = 0;
                joined.push_back(id);
            } else {
                failed.push_back(id);
            }
        } else if ((message->event == "phx_error" || message->event == "phx_close") &&
                   message->joinRef == channel.joinRef) {
            cancelTimer(channel.joinTimeout);
            failed.push_back(id);
        }
    }
    for (const ChannelId id : failed) {
        m_channels.at(id).state = JoinState::Closed;
        rejoinLater(id);
    }
    notify(joined);
}

void ReleaseChannel::onBinaryMessage(const QByteArray& frame) {
    const auto broadcast = decodeBinaryBroadcast(frame);
    if (!broadcast || broadcast->topic != kTopic || !isReleaseEvent(broadcast->event))
        return;
    std::vector<ChannelId> ids;
    for (const auto& [id, channel] : m_channels)
        ids.push_back(id);
    notify(ids);
}

void ReleaseChannel::notify(const std::vector<ChannelId>& ids) {
    for (const ChannelId id : ids) {
        // A handler may unsubscribe itself or others; look each one up again.
        const auto found = m_channels.find(id);
        if (found == m_channels.end())
            continue;
        const auto handler = found->second.handler;
        if (handler)
            handler();
    }
}

void ReleaseChannel::send(RealtimeMessage message) {
    m_socket.sendTextMessage(encodeTextFrame(message));
}

std::string ReleaseChannel::nextRef() {
    return std::to_string(++m_refCounter);
}

void ReleaseChannel::cancelTimer(std::optional<Scheduler::TimerId>& timer) {
    if (timer)
        m_scheduler.cancel(*timer);
    timer.reset();
}

} // namespace revodivi::backend
