#pragma once

#include "core/scheduler.h"
#include "terminal/backend/realtime_frames.h"

#include <QObject>
#include <QUrl>
#include <QWebSocket>

#include <functional>
#include <map>
#include <optional>

namespace revodivi::backend {

using core::Scheduler;

/// The release broadcast channel over the process's one realtime socket.
/// Each subscription is a channel of its own on the release topic: its
/// handler runs after every (re)join and for every "release" broadcast. The
/// channel never reports failures; it reconnects and rejoins with back-off
/// for as long as anybody is subscribed, and closes the socket when nobody is.
class ReleaseChannel : public QObject {
    Q_OBJECT

public:
    static constexpr auto kTopic = "realtime:velto-terminal-production-updates";

    /// `socketUrl` already carries the apikey and vsn query.
    ReleaseChannel(QUrl socketUrl, QString anonKey, Scheduler& scheduler,
                   QObject* parent = nullptr);
    ~ReleaseChannel() override;

    /// Subscribes `handler`; the returned operation leaves the channel (once).
    [[nodiscard]] std::function<void()> subscribe(std::function<void()> handler);

private:
    enum class JoinState { Closed, Joining, Joined };
    struct Channel {
        std::function<void()> handler;
        JoinState state = JoinState::Closed;
        std::string joinRef;
        int rejoinTries = 0;
        std::optional<Scheduler::TimerId> joinTimeout;
        std::optional<Scheduler::TimerId> rejoinTimer;
    };
    using ChannelId = std::uint64_t;

    void openSocket();
    void onStateChanged(QAbstractSocket::SocketState state);
    void onConnected();
    void onConnectionLost();
    void onTextMessage(const QString& text);
    void onBinaryMessage(const QByteArray& frame);

    void join(ChannelId id);
    void rejoinLater(ChannelId id);
    void leave(ChannelId id);
    void heartbeat();
    void reconnectLater();
    void cancelTimer(std::optional<Scheduler::TimerId>& timer);
    void notify(const std::vector<ChannelId>& ids);
    void send(RealtimeMessage message);
    std::string nextRef();

    QUrl m_url;
    QString m_anonKey;
    Scheduler& m_scheduler;
    QWebSocket m_socket;
    std::map<ChannelId, Channel> m_channels;
    ChannelId m_nextChannelId = 1;
    std::uint64_t m_refCounter = 0;
    bool m_connected = false;
    bool m_closeRequested = false;
    int m_reconnectTries = 0;
    std::optional<Scheduler::TimerId> m_openTimer;
    std::optional<Scheduler::TimerId> m_reconnectTimer;
    std::optional<Scheduler::TimerId> m_heartbeatTimer;
    std::optional<std::string> m_pendingHeartbeat;
};

} // namespace revodivi::backend
