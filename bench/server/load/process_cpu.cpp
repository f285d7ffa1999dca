#include "process_cpu.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace revodivi::bench {

namespace {

struct Stat {
    pid_t parent = 0;
    long long ticks = 0;
};

// Fields 4 (parent) and 14, 15 (user and system ticks) of /proc/PID/stat; the
// name in field 2 may hold spaces, so reading starts after its ')'.
bool readStat(pid_t pid, Stat& stat) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(file, text)) {
        return false;
    }
    const auto close = text.rfind(')');
    if (close == std::string::npos) {
        return false;
    }
    std::istringstream fields(text.substr(close + 2));
    std::string state;
    long long skip = 0;
    long long user = 0;
    long long system = 0;
    fields >> state >> stat.parent;
    for (int field = 5; field <= 13; ++field) {
        fields >> skip;
    }
    fields >> user >> system;
    stat.ticks = user + system;
    return static_cast<bool>(fields);
}

} // namespace

ProcessCpu::ProcessCpu(std::string name, std::vector<pid_t> pids, bool withChildren)
    : m_name(std::move(name))
    , m_pids(std::move(pids))
    , m_withChildren(withChildren) {}

std::map<pid_t, long long> ProcessCpu::sample() const {
    std::map<pid_t, long long> ticks;
    for (const pid_t pid : m_pids) {
        if (Stat stat; readStat(pid, stat)) {
            ticks[pid] = stat.ticks;
        }
    }
    if (!m_withChildren) {
        return ticks;
    }
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) {
            continue;
        }
        const pid_t pid = std::stoi(name);
        if (Stat stat; readStat(pid, stat) &&
                       std::find(m_pids.begin(), m_pids.end(), stat.parent) != m_pids.end()) {
            ticks[pid] = stat.ticks;
        }
    }
    return ticks;
}

void ProcessCpu::begin() {
    m_start = sample();
}

double ProcessCpu::seconds() const {
    long long used = 0;
    for (const auto& [pid, ticks] : sample()) {
        const auto before = m_start.find(pid);
        used += ticks - (before == m_start.end() ? 0 : before->second);
    }
    return static_cast<double>(used) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double threadCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace revodivi::bench
