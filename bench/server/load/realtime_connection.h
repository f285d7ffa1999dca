#pragma once

#include "event_loop.h"

#include <netinet/in.h>

#include <functional>
#include <string>

namespace revodivi::bench {

/// A register's realtime subscription: the WebSocket, the join of the
/// release channel and a heartbeat every 25 s, as the terminal keeps them.
/// A lost connection is opened and joined again a second later.
class RealtimeConnection final : public Pollable {
public:
    struct Events {
        /// The join was accepted, `took` after the connection began.
        std::function<void(Clock::duration took)> joined;
        /// A `release` broadcast arrived.
        std::function<void()> release;
    };

    RealtimeConnection(EventLoop& loop, sockaddr_in target, std::string anonKey, std::string topic,
                       Events events);
    ~RealtimeConnection() override;
    RealtimeConnection(const RealtimeConnection&) = delete;
    RealtimeConnection& operator=(const RealtimeConnection&) = delete;

    void start();
    /// Closes it for good.
    void stop();
    [[nodiscard]] bool joined() const { return m_state == State::Joined; }
    void onEvents(std::uint32_t events) override;

private:
    enum class State { Stopped, Waiting, Connecting, Upgrading, Joining, Joined };

    void open();
    void lost();
    void sendText(const std::string& text);
    void readSome();
    bool readUpgrade();
    void readFrames();
    void onText(const std::string& text);
    void heartbeatLater();

    EventLoop& m_loop;
    sockaddr_in m_target;
    std::string m_anonKey;
    std::string m_topic;
    Events m_events;
    int m_fd = -1;
    State m_state = State::Stopped;
    Clock::time_point m_began;
    std::string m_in;
    std::uint64_t m_generation = 0;
    int m_ref = 0;
};

} // namespace revodivi::bench
