#pragma once

#include <netinet/in.h>

#include <atomic>
#include <string>
#include <thread>

namespace revodivi::bench {

/// A stand-in gateway that answers every request at once with the same
/// sale result, on a thread of its own: the load driver against it shows
/// the driver's own ceiling.
class CannedGateway {
public:
    CannedGateway();
    ~CannedGateway();
    CannedGateway(const CannedGateway&) = delete;
    CannedGateway& operator=(const CannedGateway&) = delete;

    [[nodiscard]] sockaddr_in address() const { return m_address; }

private:
    void run();

    int m_listener = -1;
    int m_wake = -1;
    sockaddr_in m_address{};
    std::jthread m_thread;
};

} // namespace revodivi::bench
