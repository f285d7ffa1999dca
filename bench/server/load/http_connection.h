#pragma once

#include "event_loop.h"

#include <netinet/in.h>

#include <functional>
#include <string>

namespace revodivi::bench {

/// What came back for one request.
struct HttpAnswer {
    /// False when the connection failed before a whole answer arrived: the
    /// request may or may not have been carried out.
    bool answered = false;
    int status = 0;
    std::string body;
};

/// One keep-alive HTTP/1.1 connection, one request at a time, on the loop.
/// A connection that fails or that the server closes is opened again for
/// the next request.
class HttpConnection final : public Pollable {
public:
    using Done = std::function<void(HttpAnswer)>;

    HttpConnection(EventLoop& loop, sockaddr_in target);
    ~HttpConnection() override;
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    /// Sends the whole request text; `done` hears the answer. The callback
    /// may send the next request.
    void send(std::string request, Done done);
    /// Closes the connection; a request in flight is answered as failed.
    void close();
    void onEvents(std::uint32_t events) override;

private:
    enum class State { Closed, Connecting, Idle, Busy };

    void open();
    void fail();
    void writeSome();
    void readSome();
    bool parseAnswer();
    void finish(HttpAnswer answer);

    EventLoop& m_loop;
    sockaddr_in m_target;
    int m_fd = -1;
    State m_state = State::Closed;
    std::string m_out;
    std::size_t m_written = 0;
    std::string m_in;
    Done m_done;
};

} // namespace revodivi::bench
