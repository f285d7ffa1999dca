#pragma once

#include "revodivi/state/host_bridge.h"
#include "tests/revodivi/state/queue_test_support.h"

#include <gtest/gtest.h>

#include <QCoroFuture>
#include <QPromise>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace revodivi::state::testing {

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
        if (const auto gate = gates.find(command); gate != gates.end()) {
            const std::shared_ptr<QPromise<void>> held = gate->second;
            gates.erase(gate);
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
        gates[command] = gate;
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
    std::map<std::string, std::shared_ptr<QPromise<void>>> gates;
};

/// Stores a document's raw text with the host's own command, bypassing
/// the store under test.
inline void storeRaw(HostBridge& host, const std::string& saveCommand, const std::string& text) {
    Json arguments = Json::object();
    arguments["queueJson"] = text;
    const HostAnswer answer = QCoro::waitFor(host.invoke(saveCommand, std::move(arguments)));
    ASSERT_TRUE(answer.has_value()) << answer.error();
}

/// The stored document's raw text, read with the host's own command.
inline std::string loadRaw(HostBridge& host, const std::string& loadCommand) {
    const HostAnswer answer = QCoro::waitFor(host.invoke(loadCommand, Json::object()));
    EXPECT_TRUE(answer.has_value()) << answer.error();
    if (!answer || !answer->is_string())
        return {};
    return answer->get<std::string>();
}

} // namespace revodivi::state::testing
