#pragma once

// What the exactly-once property test and its register processes share: the
// register's instructions, and the event log in which a register writes, one
// line at a time, what it built and what it asked and sent. The log is
// written with one unbuffered append per line, so that it holds every event
// up to the moment the process is killed.
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace revodivi::state::testing {

using Json = nlohmann::ordered_json;

// Events, each one line "<event> <key> [detail...]".
inline constexpr auto kBuilt = "built";       // key discounted(0|1) foreign(0|1) customer|-
inline constexpr auto kEnqueued = "enqueued"; // key ok|failed
inline constexpr auto kExplicitBegin = "explicit-begin"; // key: the cashier asked
inline constexpr auto kExplicitEnd = "explicit-end";     // key
inline constexpr auto kCheck = "check";                  // key
inline constexpr auto kChecked = "checked";              // key recorded|none|failed
inline constexpr auto kSend = "send";                    // key
inline constexpr auto kSent = "sent";                    // key ok|failed
inline constexpr auto kSaved = "saved";                  // - ok|failed
inline constexpr auto kKill = "kill";                    // the event after which the register dies

/// How one register process runs. `killAfter` names an event ("sent",
/// "checked" or "saved") after whose `killCount`-th occurrence the process
/// kills itself, right after the event and before the engine takes its next
/// step; empty for a register that runs to its end.
struct RegisterPlan {
    std::string dataDir;
    std::string logPath;
    std::uint32_t seed = 1;
    Json credentials;
    /// Each {"id", "code", "phone", "redeems"}: "redeems" when its wallet can
    /// pay a points discount.
    Json customers = Json::array();
    int rounds = 2;
    int salesPerRound = 8;
    double storageFailureRate = 0.0;
    std::string killAfter;
    int killCount = 0;
    /// Only flush, until the queue stops changing.
    bool settle = false;
};

inline Json toJson(const RegisterPlan& plan) {
    return Json{{"dataDir", plan.dataDir},
                {"logPath", plan.logPath},
                {"seed", plan.seed},
                {"credentials", plan.credentials},
                {"customers", plan.customers},
                {"rounds", plan.rounds},
                {"salesPerRound", plan.salesPerRound},
                {"storageFailureRate", plan.storageFailureRate},
                {"killAfter", plan.killAfter},
                {"killCount", plan.killCount},
                {"settle", plan.settle}};
}

inline RegisterPlan planFromJson(const Json& json) {
    RegisterPlan plan;
    plan.dataDir = json.at("dataDir").get<std::string>();
    plan.logPath = json.at("logPath").get<std::string>();
    plan.seed = json.at("seed").get<std::uint32_t>();
    plan.credentials = json.at("credentials");
    plan.customers = json.at("customers");
    plan.rounds = json.at("rounds").get<int>();
    plan.salesPerRound = json.at("salesPerRound").get<int>();
    plan.storageFailureRate = json.at("storageFailureRate").get<double>();
    plan.killAfter = json.at("killAfter").get<std::string>();
    plan.killCount = json.at("killCount").get<int>();
    plan.settle = json.at("settle").get<bool>();
    return plan;
}

/// The register's side: appends events, and dies where its plan says.
class EventLog {
public:
    EventLog(const std::string& path, std::string killAfter, int killCount)
        : m_fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600))
        , m_killAfter(std::move(killAfter))
        , m_killCount(killCount) {}
    ~EventLog() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    [[nodiscard]] bool isOpen() const { return m_fd >= 0; }

    void note(const std::string& event, const std::string& key, const std::string& detail = {}) {
        write(event + ' ' + key + (detail.empty() ? "" : ' ' + detail));
        if (!m_killAfter.empty() && event == m_killAfter && ++m_seen == m_killCount) {
            write(std::string(kKill) + ' ' + key + ' ' + event);
            ::raise(SIGKILL);
        }
    }

private:
    void write(std::string line) {
        line += '\n';
        // One append of a short line: whole or not at all when killed.
        [[maybe_unused]] const auto written = ::write(m_fd, line.data(), line.size());
    }

    int m_fd;
    std::string m_killAfter;
    int m_killCount;
    int m_seen = 0;
};

/// One logged event as the test reads it back.
struct LoggedEvent {
    std::string event;
    std::string key;
    std::vector<std::string> details;
};

/// Every complete line of a register's log.
inline std::vector<LoggedEvent> readEventLog(const std::string& path) {
    std::vector<LoggedEvent> events;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        LoggedEvent event;
        words >> event.event >> event.key;
        for (std::string word; words >> word;)
            event.details.push_back(word);
        if (!event.key.empty())
            events.push_back(std::move(event));
    }
    return events;
}

} // namespace revodivi::state::testing
