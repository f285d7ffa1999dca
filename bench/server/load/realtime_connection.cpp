#include "realtime_connection.h"

#include <netinet/tcp.h>
#include <nlohmann/json.hpp>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace revodivi::bench {

namespace {

using namespace std::chrono_literals;

constexpr auto kHeartbeat = 25s;
constexpr auto kReconnect = 1s;

} // namespace

RealtimeConnection::RealtimeConnection(EventLoop& loop, sockaddr_in target, std::string anonKey,
                                       std::string topic, Events events)
    : m_loop(loop)
    , m_target(target)
    , m_anonKey(std::move(anonKey))
    , m_topic(std::move(topic))
    , m_events(std::move(events)) {}

RealtimeConnection::~RealtimeConnection() {
    stop();
}

void RealtimeConnection::start() {
    m_state = State::Waiting;
    m_began = Clock::now();
    m_loop.after(Clock::duration::zero(), [this, generation = m_generation] {
        if (generation == m_generation) {
            open();
        }
    });
}

void RealtimeConnection::stop() {
    ++m_generation;
    m_loop.release(m_fd);
    m_state = State::Stopped;
}

void RealtimeConnection::open() {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    m_in.clear();
    m_state = State::Connecting;
    const int connected =
        ::connect(m_fd, reinterpret_cast<const sockaddr*>(&m_target), sizeof m_target);
    m_loop.watch(m_fd, EPOLLOUT | EPOLLIN | EPOLLRDHUP, this);
    if (connected != 0 && errno != EINPROGRESS) {
        m_loop.after(Clock::duration::zero(), [this, generation = m_generation] {
            if (generation == m_generation) {
                lost();
            }
        });
    }
}

void RealtimeConnection::lost() {
    ++m_generation;
    m_loop.release(m_fd);
    m_state = State::Waiting;
    m_loop.after(kReconnect, [this, generation = m_generation] {
        if (generation == m_generation) {
            m_began = Clock::now();
            open();
        }
    });
}

void RealtimeConnection::onEvents(std::uint32_t events) {
    if (m_state == State::Stopped || m_state == State::Waiting) {
        return;
    }
    if (m_state == State::Connecting) {
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0 || (events & EPOLLERR) != 0) {
            lost();
            return;
        }
        if ((events & EPOLLOUT) == 0) {
            return;
        }
        m_state = State::Upgrading;
        m_loop.change(m_fd, EPOLLIN | EPOLLRDHUP, this);
        const std::string request =
            "GET /realtime/v1/websocket?apikey=" + m_anonKey +
            "&vsn=2.0.0 HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
            "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
            "Sec-WebSocket-Version: 13\r\n\r\n";
        if (::send(m_fd, request.data(), request.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(request.size())) {
            lost();
        }
        return;
    }
    readSome();
}

void RealtimeConnection::readSome() {
    char buffer[16384];
    while (true) {
        const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (got > 0) {
            m_in.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EAGAIN) {
            break;
        }
        lost();
        return;
    }
    if (m_state == State::Upgrading && !readUpgrade()) {
        return;
    }
    readFrames();
}

bool RealtimeConnection::readUpgrade() {
    const std::size_t end = m_in.find("\r\n\r\n");
    if (end == std::string::npos) {
        return false;
    }
    if (m_in.rfind("HTTP/1.1 101", 0) != 0) {
        lost();
        return false;
    }
    m_in.erase(0, end + 4);
    m_state = State::Joining;
    const nlohmann::ordered_json join = {"1",
                                         "1",
                                         m_topic,
                                         "phx_join",
                                         {{"config",
                                           {{"broadcast", {{"ack", false}, {"self", false}}},
                                            {"presence", {{"key", ""}, {"enabled", false}}},
                                            {"postgres_changes", nlohmann::ordered_json::array()},
                                            {"private", false}}},
                                          {"access_token", m_anonKey}}};
    sendText(join.dump());
    return true;
}

void RealtimeConnection::readFrames() {
    while (m_fd >= 0 && m_in.size() >= 2) {
        const auto byte = [this](std::size_t at) { return static_cast<unsigned char>(m_in[at]); };
        const int opcode = byte(0) & 0x0f;
        std::size_t length = byte(1) & 0x7f;
        std::size_t header = 2;
        if (length == 126) {
            if (m_in.size() < 4) {
                return;
            }
            length = (std::size_t{byte(2)} << 8) | byte(3);
            header = 4;
        } else if (length == 127) {
            if (m_in.size() < 10) {
                return;
            }
            length = 0;
            for (std::size_t i = 2; i < 10; ++i) {
                length = (length << 8) | byte(i);
            }
            header = 10;
        }
        if (m_in.size() < header + length) {
            return;
        }
        std::string payload = m_in.substr(header, length);
        m_in.erase(0, header + length);
        if (opcode == 0x8) {
            lost();
            return;
        }
        if (opcode == 0x1) {
            onText(payload);
        }
    }
}

void RealtimeConnection::onText(const std::string& text) {
    const auto message = nlohmann::json::parse(text, nullptr, false);
    if (!message.is_array() || message.size() != 5 || !message[3].is_string()) {
        return;
    }
    const std::string event = message[3].get<std::string>();
    if (m_state == State::Joining && event == "phx_reply" && message[2] == m_topic) {
        if (message[4].value("status", "") != "ok") {
            lost();
            return;
        }
        m_state = State::Joined;
        if (m_events.joined) {
            m_events.joined(Clock::now() - m_began);
        }
        heartbeatLater();
        return;
    }
    if (event == "broadcast" && message[4].is_object() &&
        message[4].value("event", "") == "release" && m_events.release) {
        m_events.release();
    }
}

void RealtimeConnection::heartbeatLater() {
    m_loop.after(kHeartbeat, [this, generation = m_generation] {
        if (generation != m_generation || m_state != State::Joined) {
            return;
        }
        const nlohmann::ordered_json beat = {nullptr, std::to_string(++m_ref), "phoenix",
                                             "heartbeat", nlohmann::ordered_json::object()};
        sendText(beat.dump());
        heartbeatLater();
    });
}

void RealtimeConnection::sendText(const std::string& text) {
    // A client's frames are masked; a zero mask leaves the bytes as they are.
    std::string frame;
    frame.push_back(static_cast<char>(0x81));
    if (text.size() < 126) {
        frame.push_back(static_cast<char>(0x80 | text.size()));
    } else {
        frame.push_back(static_cast<char>(0x80 | 126));
        frame.push_back(static_cast<char>((text.size() >> 8) & 0xff));
        frame.push_back(static_cast<char>(text.size() & 0xff));
    }
    frame.append(4, '\0');
    frame += text;
    if (::send(m_fd, frame.data(), frame.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(frame.size())) {
        lost();
    }
}

} // namespace revodivi::bench
