#include "host/commands/command_bridge.h"
#include "host/commands/host_commands.h"
#include "host/scanner/scanner_platform.h"
#include "host/scanner/scanner_status.h"
#include "host/scanner/unsupported/unsupported_key_tap.h"
#include "tests/support/fakes/event_log.h"

#include <gtest/gtest.h>

// Linked with the unsupported platform's own sources in place of this
// system's, so the host below is what every system without a key tap runs.
namespace revodivi::host {
namespace {

using revodivi::testing::EventLog;

TEST(UnsupportedScannerPlatform, TapIsUnavailableAndThePermissionPageIsRefusedWithAText) {
    const ScannerPlatform platform = defaultScannerPlatform();

    const auto opened = platform.taps->open();
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().kind, KeyTapOpenError::Kind::Unavailable);
    EXPECT_EQ(opened.error().text, QString::fromLatin1(kNoKeyTapText));

    EXPECT_TRUE(platform.permission->listenAccessGranted());

    const auto page = platform.settings->openScannerPermissionSettings();
    ASSERT_FALSE(page.has_value());
    EXPECT_EQ(page.error(),
              QStringLiteral("This system has no scanner permission settings to open"));
}

// The whole host command table, as the application builds it.
class UnsupportedScannerCommands : public ::testing::Test {
protected:
    CommandResult call(const std::string& name, Json arguments = Json::object()) {
        return QCoro::waitFor(m_bridge.invoke(name, std::move(arguments)));
    }

    core::RevodiviState m_state;
    EventBridge m_events;
    EventLog m_log{m_events};

private:
    CommandBridge m_bridge{buildHostCommands({.state = m_state, .events = m_events})};
};

TEST_F(UnsupportedScannerCommands, StatusStaysUnavailableWhateverIsAsked) {
    const struct {
        const char* command;
        Json arguments;
    } requests[] = {{"get_scanner_status", Json::object()},
                    {"request_scanner_access", Json{{"openSettings", true}}},
                    {"request_scanner_access", Json{{"openSettings", false}}},
                    {"get_scanner_status", Json::object()}};
    for (const auto& request : requests) {
        SCOPED_TRACE(request.command + request.arguments.dump());
        const CommandResult answer = call(request.command, request.arguments);
        ASSERT_TRUE(answer.has_value()) << answer.error().toStdString();
        EXPECT_EQ(*answer, Json(kScannerUnavailable));
    }
    EXPECT_EQ(m_state.scannerStatus.load().value_or("<unusable>"), kScannerUnavailable);
    EXPECT_FALSE(m_state.scannerRunning.load().value_or(true));
    // Start-up's word already was "unavailable": nothing changed, nothing to announce.
    EventLog::settle();
    EXPECT_TRUE(m_log.statuses.isEmpty()) << m_log.statuses.join(u',').toStdString();
}

} // namespace
} // namespace revodivi::host
