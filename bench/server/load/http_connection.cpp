#include "http_connection.h"

#include <netinet/tcp.h>
#include <strings.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace revodivi::bench {

namespace {

constexpr std::uint32_t kWatchIdle = EPOLLIN | EPOLLRDHUP;

// The value of a header in the head (the text before the blank line), or -1.
long long headerNumber(std::string_view head, std::string_view name) {
    std::size_t at = 0;
    while ((at = head.find("\r\n", at)) != std::string_view::npos) {
        at += 2;
        if (head.size() - at > name.size() && head[at + name.size()] == ':' &&
            ::strncasecmp(head.data() + at, name.data(), name.size()) == 0) {
            std::size_t value = at + name.size() + 1;
            while (value < head.size() && head[value] == ' ') {
                ++value;
            }
            long long number = -1;
            std::from_chars(head.data() + value, head.data() + head.size(), number);
            return number;
        }
    }
    return -1;
}

} // namespace

HttpConnection::HttpConnection(EventLoop& loop, sockaddr_in target)
    : m_loop(loop)
    , m_target(target) {}

HttpConnection::~HttpConnection() {
    m_loop.release(m_fd);
}

void HttpConnection::send(std::string request, Done done) {
    m_out = std::move(request);
    m_written = 0;
    m_in.clear();
    m_done = std::move(done);
    if (m_state == State::Idle) {
        m_state = State::Busy;
        writeSome();
        return;
    }
    // A new socket is made on the timer pass, never while the loop still
    // holds events of the descriptor number an old socket had.
    m_state = State::Connecting;
    m_loop.after(Clock::duration::zero(), [this] { open(); });
}

void HttpConnection::open() {
    if (m_state != State::Connecting || m_fd >= 0) {
        return;
    }
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (::connect(m_fd, reinterpret_cast<const sockaddr*>(&m_target), sizeof m_target) != 0 &&
        errno != EINPROGRESS) {
        m_loop.after(Clock::duration::zero(), [this] { fail(); });
        m_loop.watch(m_fd, 0, this);
        return;
    }
    m_loop.watch(m_fd, EPOLLOUT | EPOLLRDHUP, this);
}

void HttpConnection::close() {
    if (m_state == State::Busy || m_state == State::Connecting) {
        fail();
        return;
    }
    m_loop.release(m_fd);
    m_state = State::Closed;
}

void HttpConnection::fail() {
    m_loop.release(m_fd);
    const bool waiting = m_state == State::Busy || m_state == State::Connecting;
    m_state = State::Closed;
    if (waiting) {
        finish(HttpAnswer{});
    }
}

void HttpConnection::onEvents(std::uint32_t events) {
    switch (m_state) {
    case State::Closed:
        return;
    case State::Idle:
        // The server closed a connection nobody was using.
        close();
        return;
    case State::Connecting: {
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0 || (events & (EPOLLERR | EPOLLHUP)) != 0) {
            fail();
            return;
        }
        if ((events & EPOLLOUT) == 0) {
            return;
        }
        m_state = State::Busy;
        writeSome();
        return;
    }
    case State::Busy:
        if ((events & EPOLLOUT) != 0 && m_written < m_out.size()) {
            writeSome();
        }
        if (m_state == State::Busy && (events & (EPOLLIN | EPOLLRDHUP | EPOLLERR | EPOLLHUP))) {
            readSome();
        }
        return;
    }
}

void HttpConnection::writeSome() {
    while (m_written < m_out.size()) {
        const ssize_t sent =
            ::send(m_fd, m_out.data() + m_written, m_out.size() - m_written, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EAGAIN) {
                m_loop.change(m_fd, EPOLLIN | EPOLLOUT | EPOLLRDHUP, this);
                return;
            }
            fail();
            return;
        }
        m_written += static_cast<std::size_t>(sent);
    }
    m_loop.change(m_fd, EPOLLIN | EPOLLRDHUP, this);
}

void HttpConnection::readSome() {
    char buffer[16384];
    while (true) {
        const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (got > 0) {
            m_in.append(buffer, static_cast<std::size_t>(got));
            if (parseAnswer()) {
                return;
            }
            continue;
        }
        if (got < 0 && errno == EAGAIN) {
            return;
        }
        fail();
        return;
    }
}

bool HttpConnection::parseAnswer() {
    const std::size_t headEnd = m_in.find("\r\n\r\n");
    if (headEnd == std::string::npos) {
        return false;
    }
    const std::string_view head(m_in.data(), headEnd + 2);
    const long long length = headerNumber(head, "Content-Length");
    if (length < 0) {
        // Every answer of the gateway carries a length; anything else is
        // read as a broken connection.
        fail();
        return true;
    }
    const std::size_t bodyStart = headEnd + 4;
    if (m_in.size() < bodyStart + static_cast<std::size_t>(length)) {
        return false;
    }
    HttpAnswer answer;
    answer.answered = true;
    if (m_in.size() > 12) {
        std::from_chars(m_in.data() + 9, m_in.data() + 12, answer.status);
    }
    answer.body.assign(m_in, bodyStart, static_cast<std::size_t>(length));
    const bool closing = head.find("Connection: close") != std::string_view::npos;
    m_in.clear();
    if (closing) {
        m_loop.release(m_fd);
        m_state = State::Closed;
    } else {
        m_state = State::Idle;
        m_loop.change(m_fd, kWatchIdle, this);
    }
    finish(std::move(answer));
    return true;
}

void HttpConnection::finish(HttpAnswer answer) {
    Done done = std::move(m_done);
    m_done = nullptr;
    if (done) {
        done(std::move(answer));
    }
}

} // namespace revodivi::bench
