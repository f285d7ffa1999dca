#pragma once

#include "event_loop.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace revodivi::bench {

/// Latencies and outcomes per procedure inside one measured window.
class LoadStats {
public:
    struct Figures {
        std::size_t count = 0;
        double perSecond = 0;
        double p50Ms = 0;
        double p99Ms = 0;
        std::size_t refused = 0;
        std::size_t unknown = 0;
    };

    void openWindow(Clock::time_point from, Clock::time_point to);
    [[nodiscard]] bool inWindow(Clock::time_point at) const { return at >= m_from && at < m_to; }
    /// A finished call; counted when it finished inside the window, or
    /// whenever it finished with `anyTime`.
    void done(const std::string& procedure, Clock::duration took, bool anyTime = false);
    void refused(const std::string& procedure, const std::string& what);
    void unknown(const std::string& procedure);
    /// Something a register found wrong in an answer.
    void problem(std::string what);

    [[nodiscard]] std::map<std::string, Figures> figures() const;
    [[nodiscard]] double totalPerSecond() const;
    [[nodiscard]] std::size_t totalCalls() const;
    [[nodiscard]] const std::vector<std::string>& problems() const { return m_problems; }
    [[nodiscard]] std::size_t problemCount() const { return m_problemCount; }
    [[nodiscard]] double windowSeconds() const;

private:
    struct PerProcedure {
        std::vector<std::uint32_t> micros;
        std::size_t refused = 0;
        std::size_t unknown = 0;
    };

    Clock::time_point m_from;
    Clock::time_point m_to;
    std::map<std::string, PerProcedure> m_procedures;
    std::vector<std::string> m_problems;
    std::size_t m_problemCount = 0;
};

} // namespace revodivi::bench
