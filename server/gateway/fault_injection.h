#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace revodivi::gateway {

enum class FaultKind { Delay, Unavailable, DropAfterCommit, DropConnection };

// One fault for a procedure ("*" for every one): for the next `count` calls,
// or for each call with probability `rate`.
struct FaultRule {
    std::string procedure;
    FaultKind kind = FaultKind::Delay;
    int delayMs = 0;
    std::optional<int> count;
    double rate = 0.0;
};

struct FaultDecision {
    int delayMs = 0;
    bool unavailable = false;
    bool dropAfterCommit = false;
    // Close the connection once the request is read, before the procedure
    // runs, without answering: a request lost on its way, as the client sees
    // it, that the backend never acted on.
    bool dropConnection = false;
};

// Faults that a test asks the gateway to inject into procedure calls.
class FaultInjector {
public:
    // Reads a rule from {"procedure", "fault": "delay" | "unavailable" |
    // "drop_after_commit" | "drop_connection", "delay_ms", "count" | "rate"}.
    [[nodiscard]] static std::expected<FaultRule, std::string>
    parseRule(const nlohmann::ordered_json& json);

    void add(FaultRule rule);
    void clear();
    // Decides the faults of one call and uses up counted rules.
    [[nodiscard]] FaultDecision decide(const std::string& procedure);
    [[nodiscard]] nlohmann::ordered_json describe() const;

private:
    std::vector<FaultRule> m_rules;
    std::mt19937 m_random{std::random_device{}()};
};

} // namespace revodivi::gateway
