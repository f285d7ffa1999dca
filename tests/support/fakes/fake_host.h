#pragma once

#include "terminal/state/host_bridge.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QPromise>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace revodivi::testing {

/// The host's storage and window commands over memory, for tests of the
/// terminal that do not need the real keychain and files. Stored documents
/// are kept as the raw text the terminal wrote; a test may put any text there.
/// Chosen commands fail a given number of times with the host's kind of text.
class FakeHost final : public state::HostBridge {
public:
    using Json = state::Json;

    QCoro::Task<state::HostAnswer> invoke(std::string command, Json arguments) override {
        calls.emplace_back(command, arguments);
        if (auto held = holds.find(command); held != holds.end() && !held->second.empty()) {
            const std::shared_ptr<QPromise<void>> gate = held->second.front();
            held->second.pop_front();
            co_await gate->future();
        }
        if (auto failure = failures.find(command);
            failure != failures.end() && failure->second > 0) {
            --failure->second;
            co_return state::HostAnswer(std::unexpected(std::string("The disk is full")));
        }
        if (failWhen && failWhen(command, arguments))
            co_return state::HostAnswer(std::unexpected(std::string("The disk is full")));
        co_return answer(command, arguments);
    }

    /// Calls of each command, in order, with their arguments.
    std::vector<std::pair<std::string, Json>> calls;
    /// Calls of a command still to fail.
    std::map<std::string, int> failures;
    /// Calls of a command held until the test finishes the promise.
    std::map<std::string, std::deque<std::shared_ptr<QPromise<void>>>> holds;
    /// Fails every call it answers true for, e.g. only the draft's clear.
    std::function<bool(const std::string& command, const Json& arguments)> failWhen;

    /// Raw stored texts: "credentials" (absent when none), "queue",
    /// "attempts", "draft" ("[]" when nothing was stored).
    std::optional<std::string> credentials;
    std::map<std::string, std::string> documents{
        {"queue", "[]"}, {"attempts", "[]"}, {"draft", "[]"}};

    [[nodiscard]] int count(const std::string& command) const {
        int seen = 0;
        for (const auto& [name, arguments] : calls)
            seen += name == command ? 1 : 0;
        return seen;
    }

private:
    state::HostAnswer answer(const std::string& command, const Json& arguments) {
        static const std::map<std::string, std::string> loads{{"load_encrypted_queue", "queue"},
                                                              {"load_offer_attempts", "attempts"},
                                                              {"load_register_draft", "draft"}};
        static const std::map<std::string, std::string> saves{{"save_encrypted_queue", "queue"},
                                                              {"save_offer_attempts", "attempts"},
                                                              {"save_register_draft", "draft"}};
        if (const auto load = loads.find(command); load != loads.end())
            return Json(documents[load->second]);
        if (const auto save = saves.find(command); save != saves.end()) {
            documents[save->second] = arguments.at("queueJson").get<std::string>();
            return Json(nullptr);
        }
        if (command == "load_device_credentials")
            return credentials ? Json(*credentials) : Json(nullptr);
        if (command == "save_device_credentials") {
            credentials = arguments.at("credentialsJson").get<std::string>();
            return Json(nullptr);
        }
        if (command == "clear_device_credentials") {
            credentials.reset();
            return Json(nullptr);
        }
        if (command == "set_revodivi_window_state" || command == "start_revodivi_drag" ||
            command == "restart_revodivi")
            return Json(nullptr);
        if (command == "get_scanner_status" || command == "request_scanner_access")
            return Json(scannerStatus);
        return state::HostAnswer(std::unexpected("Unknown command: " + command));
    }

public:
    std::string scannerStatus = "ready";
};

} // namespace revodivi::testing
