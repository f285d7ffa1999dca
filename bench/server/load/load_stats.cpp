#include "load_stats.h"

#include <algorithm>

namespace revodivi::bench {

namespace {

constexpr std::size_t kProblemsKept = 20;

double percentileMs(std::vector<std::uint32_t> values, double share) {
    if (values.empty()) {
        return 0;
    }
    const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at),
                     values.end());
    return values[at] / 1000.0;
}

} // namespace

void LoadStats::openWindow(Clock::time_point from, Clock::time_point to) {
    m_from = from;
    m_to = to;
}

void LoadStats::done(const std::string& procedure, Clock::duration took, bool anyTime) {
    if (!anyTime && !inWindow(Clock::now())) {
        return;
    }
    m_procedures[procedure].micros.push_back(static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
}

void LoadStats::refused(const std::string& procedure, const std::string& what) {
    ++m_procedures[procedure].refused;
    problem(procedure + " refused: " + what);
}

void LoadStats::unknown(const std::string& procedure) {
    ++m_procedures[procedure].unknown;
}

void LoadStats::problem(std::string what) {
    ++m_problemCount;
    if (m_problems.size() < kProblemsKept) {
        m_problems.push_back(std::move(what));
    }
}

double LoadStats::windowSeconds() const {
    return std::chrono::duration<double>(m_to - m_from).count();
}

std::map<std::string, LoadStats::Figures> LoadStats::figures() const {
    std::map<std::string, Figures> all;
    for (const auto& [procedure, recorded] : m_procedures) {
        Figures& figures = all[procedure];
        figures.count = recorded.micros.size();
        figures.perSecond = static_cast<double>(figures.count) / windowSeconds();
        figures.p50Ms = percentileMs(recorded.micros, 0.50);
        figures.p99Ms = percentileMs(recorded.micros, 0.99);
        figures.refused = recorded.refused;
        figures.unknown = recorded.unknown;
    }
    return all;
}

std::size_t LoadStats::totalCalls() const {
    std::size_t total = 0;
    for (const auto& [procedure, recorded] : m_procedures) {
        if (procedure != "realtime subscription") {
            total += recorded.micros.size();
        }
    }
    return total;
}

double LoadStats::totalPerSecond() const {
    return static_cast<double>(totalCalls()) / windowSeconds();
}

} // namespace revodivi::bench
