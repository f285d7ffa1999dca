#include "gateway/fault_injection.h"

#include <algorithm>

namespace revodivi::gateway {

namespace {

const char* kindName(FaultKind kind) {
    switch (kind) {
    case FaultKind::Delay:
        return "delay";
    case FaultKind::Unavailable:
        return "unavailable";
    case FaultKind::DropAfterCommit:
        return "drop_after_commit";
    case FaultKind::DropConnection:
        return "drop_connection";
    }
    return "delay";
}

} // namespace

std::expected<FaultRule, std::string> FaultInjector::parseRule(const nlohmann::ordered_json& json) {
    if (!json.is_object()) {
        return std::unexpected("a fault must be a JSON object");
    }
    FaultRule rule;
    rule.procedure = json.value("procedure", std::string("*"));
    const std::string kind = json.value("fault", std::string());
    if (kind == "delay") {
        rule.kind = FaultKind::Delay;
    } else if (kind == "unavailable") {
        rule.kind = FaultKind::Unavailable;
    } else if (kind == "drop_after_commit") {
        rule.kind = FaultKind::DropAfterCommit;
    } else if (kind == "drop_connection") {
        rule.kind = FaultKind::DropConnection;
    } else {
        return std::unexpected(
            "fault must be delay, unavailable, drop_after_commit or drop_connection");
    }
    if (json.contains("delay_ms")) {
        if (!json["delay_ms"].is_number_integer() || json["delay_ms"].get<long long>() < 0 ||
            json["delay_ms"].get<long long>() > 600000) {
            return std::unexpected("delay_ms must be 0 to 600000");
        }
        rule.delayMs = json["delay_ms"].get<int>();
    }
    if (rule.kind == FaultKind::Delay && rule.delayMs == 0) {
        return std::unexpected("a delay needs delay_ms");
    }
    if (json.contains("rate")) {
        if (!json["rate"].is_number() || json["rate"].get<double>() < 0.0 ||
            json["rate"].get<double>() > 1.0) {
            return std::unexpected("rate must be 0 to 1");
        }
        rule.rate = json["rate"].get<double>();
    } else {
        const auto count = json.value("count", 1LL);
        if (count < 1 || count > 1000000) {
            return std::unexpected("count must be 1 to 1000000");
        }
        rule.count = static_cast<int>(count);
    }
    return rule;
}

void FaultInjector::add(FaultRule rule) {
    m_rules.push_back(std::move(rule));
}

void FaultInjector::clear() {
    m_rules.clear();
}

FaultDecision FaultInjector::decide(const std::string& procedure) {
    FaultDecision decision;
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (FaultRule& rule : m_rules) {
        if (rule.procedure != "*" && rule.procedure != procedure) {
            continue;
        }
        bool fires = false;
        if (rule.count) {
            if (*rule.count > 0) {
                --*rule.count;
                fires = true;
            }
        } else {
            fires = unit(m_random) < rule.rate;
        }
        if (!fires) {
            continue;
        }
        switch (rule.kind) {
        case FaultKind::Delay:
            decision.delayMs += rule.delayMs;
            break;
        case FaultKind::Unavailable:
            decision.unavailable = true;
            break;
        case FaultKind::DropAfterCommit:
            decision.dropAfterCommit = true;
            break;
        case FaultKind::DropConnection:
            decision.dropConnection = true;
            break;
        }
    }
    std::erase_if(m_rules, [](const FaultRule& rule) { return rule.count && *rule.count == 0; });
    return decision;
}

nlohmann::ordered_json FaultInjector::describe() const {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const FaultRule& rule : m_rules) {
        nlohmann::ordered_json item;
        item["procedure"] = rule.procedure;
        item["fault"] = kindName(rule.kind);
        item["delay_ms"] = rule.delayMs;
        if (rule.count) {
            item["count"] = *rule.count;
        } else {
            item["rate"] = rule.rate;
        }
        list.push_back(std::move(item));
    }
    return list;
}

} // namespace revodivi::gateway
