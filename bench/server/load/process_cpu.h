#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace revodivi::bench {

/// CPU time of a set of processes, read from /proc, to tell which part of
/// the system a run kept busy.
class ProcessCpu {
public:
    /// The processes of one part: the given ones and, with `withChildren`,
    /// their children (PostgreSQL's backends are children of the postmaster).
    ProcessCpu(std::string name, std::vector<pid_t> pids, bool withChildren);

    void begin();
    /// Seconds of CPU since `begin`, over processes alive at the end.
    [[nodiscard]] double seconds() const;
    [[nodiscard]] const std::string& name() const { return m_name; }
    void setPids(std::vector<pid_t> pids) { m_pids = std::move(pids); }

private:
    [[nodiscard]] std::map<pid_t, long long> sample() const;

    std::string m_name;
    std::vector<pid_t> m_pids;
    bool m_withChildren;
    std::map<pid_t, long long> m_start;
};

/// CPU seconds the calling thread has used.
[[nodiscard]] double threadCpuSeconds();

} // namespace revodivi::bench
