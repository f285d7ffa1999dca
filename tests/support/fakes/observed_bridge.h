#pragma once

#include "terminal/state/host_bridge.h"

#include <QCoroFuture>
#include <QPromise>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace revodivi::testing {

using state::HostAnswer;
using state::HostBridge;
using state::Json;

/// Passes every command through to the real host and notes when each one
/// begins and ends. A test can fail chosen commands, hold one open until it
/// releases it, or stand in for what the host would answer (for stored
/// contents the host itself refuses to write).
class ObservedBridge final : public HostBridge {
public:
    explicit ObservedBridge(HostBridge& host)
        : m_host(host) {}

    QCoro::Task<HostAnswer> invoke(std::string command, Json arguments) override {
        events.push_back("begin " + command);
        seenArguments.push_back(arguments);
        if (const auto gate = m_gates.find(command); gate != m_gates.end()) {
            const std::shared_ptr<QPromise<void>> held = gate->second;
            m_gates.erase(gate);
            co_await held->future();
        }
        HostAnswer answer;
        if (auto failure = failures.find(command);
            failure != failures.end() && failure->second > 0) {
            --failure->second;
            answer = HostAnswer(std::unexpected(std::string("The disk is full")));
        } else if (const auto stand = answers.find(command); stand != answers.end()) {
            answer = stand->second;
        } else {
            answer = co_await m_host.invoke(command, std::move(arguments));
        }
        events.push_back("end " + command);
        co_return answer;
    }

    /// Holds the next call of `command` until the returned promise finishes.
    std::shared_ptr<QPromise<void>> hold(const std::string& command) {
        auto gate = std::make_shared<QPromise<void>>();
        gate->start();
        m_gates[command] = gate;
        return gate;
    }

    std::vector<std::string> events;
    std::vector<Json> seenArguments;
    /// Calls of a command still to fail.
    std::map<std::string, int> failures;
    /// Answers given instead of the host's.
    std::map<std::string, HostAnswer> answers;

private:
    HostBridge& m_host;
    std::map<std::string, std::shared_ptr<QPromise<void>>> m_gates;
};

} // namespace revodivi::testing
