#pragma once

#include "terminal/state/host_bridge.h"
#include "tests/support/fakes/observed_bridge.h"
#include "tests/terminal/state/queue_test_support.h"

#include <gtest/gtest.h>

#include <QCoroFuture>
#include <QPromise>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace revodivi::state::testing {

using revodivi::testing::ObservedBridge;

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
