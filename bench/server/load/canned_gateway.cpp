#include "canned_gateway.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <stdexcept>

namespace revodivi::bench {

namespace {

constexpr std::string_view kBody =
    R"({"id":"6f1c2a8e-0d1b-4c55-9a57-2f3b8c6d9e01","status":"processed","points":42,"redeemed_points":0})";

std::string answer() {
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
           std::to_string(kBody.size()) + "\r\n\r\n" + std::string(kBody);
}

// Complete requests at the start of `in`, taken off it.
int takeRequests(std::string& in) {
    int count = 0;
    while (true) {
        const auto headEnd = in.find("\r\n\r\n");
        if (headEnd == std::string::npos) {
            return count;
        }
        const auto at = in.find("Content-Length: ");
        const std::size_t length =
            at != std::string::npos && at < headEnd ? std::stoul(in.substr(at + 16)) : 0;
        if (in.size() < headEnd + 4 + length) {
            return count;
        }
        in.erase(0, headEnd + 4 + length);
        ++count;
    }
}

} // namespace

CannedGateway::CannedGateway() {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    m_address.sin_family = AF_INET;
    m_address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof m_address;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&m_address), sizeof m_address) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&m_address), &length) != 0 ||
        ::listen(m_listener, 1024) != 0) {
        throw std::runtime_error("the canned gateway cannot listen");
    }
    m_wake = ::eventfd(0, EFD_CLOEXEC);
    m_thread = std::jthread([this] { run(); });
}

CannedGateway::~CannedGateway() {
    const std::uint64_t one = 1;
    if (::write(m_wake, &one, sizeof one) != sizeof one) {
        ::shutdown(m_listener, SHUT_RDWR);
    }
    m_thread.join();
    ::close(m_listener);
    ::close(m_wake);
}

void CannedGateway::run() {
    const int epoll = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = m_listener;
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, m_listener, &event);
    event.data.fd = m_wake;
    ::epoll_ctl(epoll, EPOLL_CTL_ADD, m_wake, &event);
    const std::string reply = answer();
    std::map<int, std::string> pending;
    epoll_event ready[256];
    bool running = true;
    while (running) {
        const int count = ::epoll_wait(epoll, ready, 256, -1);
        for (int i = 0; i < count; ++i) {
            const int fd = ready[i].data.fd;
            if (fd == m_wake) {
                running = false;
            } else if (fd == m_listener) {
                int client = -1;
                while ((client = ::accept4(m_listener, nullptr, nullptr,
                                           SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0) {
                    const int on = 1;
                    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                    event.data.fd = client;
                    ::epoll_ctl(epoll, EPOLL_CTL_ADD, client, &event);
                    pending[client];
                }
            } else {
                char buffer[16384];
                std::string& in = pending[fd];
                ssize_t got = 0;
                while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
                    in.append(buffer, static_cast<std::size_t>(got));
                }
                if (got == 0) {
                    ::close(fd);
                    pending.erase(fd);
                    continue;
                }
                for (int requests = takeRequests(in); requests > 0; --requests) {
                    (void)::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
                }
            }
        }
    }
    for (const auto& [fd, in] : pending) {
        ::close(fd);
    }
    ::close(epoll);
}

} // namespace revodivi::bench
