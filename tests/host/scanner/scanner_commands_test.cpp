#include "host/scanner/scanner_commands.h"
#include "host/scanner/scanner_status.h"
#include "tests/support/fakes/event_log.h"
#include "tests/support/fakes/fake_key_tap.h"

#include <gtest/gtest.h>

#include <QCoroTask>

#include <optional>

namespace revodivi::host {
namespace {

using revodivi::testing::EventLog;
using revodivi::testing::FakeKeyTapFactory;
using revodivi::testing::FakePermissionProbe;
using revodivi::testing::FakeScannerSettings;

class ScannerCommandsTest : public ::testing::Test {
protected:
    ScannerCommandsTest() {
        addScannerCommands(table,
                           std::make_shared<ScannerListener>(state, events, taps, permission),
                           settings, pool);
    }
    ~ScannerCommandsTest() override {
        // The listener goes with the table; no job may still hold it after.
        pool.waitForDone();
    }

    CommandResult call(const std::string& name, Json arguments = Json::object()) {
        const Command* command = table.find(name);
        if (command == nullptr)
            return commandError(QStringLiteral("no such command"));
        return QCoro::waitFor(std::get<TaskHandler>(command->handler)(CommandArguments(arguments)));
    }
    CommandResult requestAccess(bool openSettings) {
        return call("request_scanner_access", Json{{"openSettings", openSettings}});
    }

    core::RevodiviState state;
    EventBridge events;
    EventLog log{events};
    QThreadPool pool;
    std::shared_ptr<FakeKeyTapFactory> taps = std::make_shared<FakeKeyTapFactory>();
    std::shared_ptr<FakePermissionProbe> permission = std::make_shared<FakePermissionProbe>();
    std::shared_ptr<FakeScannerSettings> settings = std::make_shared<FakeScannerSettings>();
    CommandTable table; // last: its listener stops before the state goes
};

TEST_F(ScannerCommandsTest, StatusCommandStartsTheListenerAndAnswersItsWord) {
    const CommandResult answer = call("get_scanner_status");
    ASSERT_TRUE(answer.has_value()) << answer.error().toStdString();
    EXPECT_EQ(*answer, Json("ready"));
    EXPECT_TRUE(state.scannerRunning.load().value_or(false));
    EXPECT_EQ(call("get_scanner_status").value(), Json("ready"));
    EXPECT_EQ(taps->opens(), 1);
}

struct AccessCase {
    std::string name;
    bool granted;
    std::optional<KeyTapOpenError::Kind> failure;
    bool openSettings;
    std::string status;
    int pagesOpened;
};

class ScannerAccessTest : public ScannerCommandsTest,
                          public ::testing::WithParamInterface<AccessCase> {};

TEST_P(ScannerAccessTest, OpensTheSettingsPageOnlyWhenAskedAndPermissionIsMissing) {
    const AccessCase& param = GetParam();
    permission->granted = param.granted;
    if (param.failure)
        taps->failWith(*param.failure);
    const CommandResult answer = requestAccess(param.openSettings);
    ASSERT_TRUE(answer.has_value()) << answer.error().toStdString();
    EXPECT_EQ(*answer, Json(param.status));
    EXPECT_EQ(settings->opened, param.pagesOpened);
}

using Kind = KeyTapOpenError::Kind;
INSTANTIATE_TEST_SUITE_P(
    Cases, ScannerAccessTest,
    ::testing::Values(AccessCase{"MissingAndAsked", false, Kind::AccessDenied, true,
                                 kScannerPermissionRequired, 1},
                      AccessCase{"MissingNotAsked", false, Kind::AccessDenied, false,
                                 kScannerPermissionRequired, 0},
                      AccessCase{"RestartRequiredAsked", true, Kind::TapFailure, true,
                                 kScannerRestartRequired, 0},
                      AccessCase{"UnavailableAsked", true, Kind::Unavailable, true,
                                 kScannerUnavailable, 0},
                      AccessCase{"ReadyAsked", true, std::nullopt, true, kScannerReady, 0}),
    [](const ::testing::TestParamInfo<AccessCase>& tested) { return tested.param.name; });

TEST_F(ScannerCommandsTest, SettingsPageThatCannotOpenIsTheAnswer) {
    permission->granted = false;
    taps->failWith(Kind::AccessDenied);
    settings->failure = QStringLiteral("no page today");
    const CommandResult answer = requestAccess(true);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), QStringLiteral("no page today"));
}

TEST_F(ScannerCommandsTest, StatusErrorIsTheAccessAnswerWithoutOpeningThePage) {
    state.scannerRunning.markUnusable();
    const CommandResult answer = requestAccess(true);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), QString::fromLatin1(kScannerStateUnavailable));
    EXPECT_EQ(settings->opened, 0);
}

// A job that fails inside the running lock answers the pool's description
// of the failure, and the lock it broke answers its own text from then on.
TEST_F(ScannerCommandsTest, FailedStatusJobAnswersWhyAndLeavesTheStateUnusable) {
    taps->throwOnOpen();
    const CommandResult failed = call("get_scanner_status");
    ASSERT_FALSE(failed.has_value());
    EXPECT_TRUE(failed.error().contains(QStringLiteral("tap exploded")))
        << failed.error().toStdString();
    EXPECT_NE(failed.error(), QStringLiteral("Secure storage task failed"));

    const CommandResult after = call("get_scanner_status");
    ASSERT_FALSE(after.has_value());
    EXPECT_EQ(after.error(), QString::fromLatin1(kScannerStateUnavailable));
}

} // namespace
} // namespace revodivi::host
