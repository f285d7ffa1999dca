#include "host/window/window_commands.h"
#include "tests/support/fakes/scripted_window_shell.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace revodivi::host {
namespace {

using revodivi::testing::ScriptedWindowShell;
using ::testing::ElementsAre;

TEST(SetWindowState, AppliesSettersInOrderAndAnswersNull) {
    ScriptedWindowShell shell;
    core::RevodiviState state;
    const CommandResult answer = setWindowState(shell, state, QStringLiteral("compact"));
    ASSERT_TRUE(answer.has_value()) << answer.error().toStdString();
    EXPECT_TRUE(answer->is_null());
    EXPECT_THAT(shell.calls, ElementsAre("currentWorkArea", "outerPosition", "scaleFactor",
                                         "innerSize", "setMinimumSize", "setResizable", "setSize",
                                         "setPosition", "setAlwaysOnTop"));
    EXPECT_EQ(shell.lastSize, (core::LogicalSize{340, 92}));
    EXPECT_EQ(shell.lastPosition, (core::PhysicalPosition{1082, 43}));
    EXPECT_EQ(state.savedPosition.load().value(), (core::PhysicalPosition{982, 43}));
    EXPECT_EQ(state.savedExpandedSize.load().value(), (core::LogicalSize{440, 680}));
}

TEST(SetWindowState, CollapseThenExpandRoundTripsAndForgetsThePosition) {
    ScriptedWindowShell shell;
    core::RevodiviState state;
    ASSERT_TRUE(setWindowState(shell, state, QStringLiteral("compact")));
    shell.outer = {1082, 300}; // dragged down while compact
    shell.inner = {340, 92};
    ASSERT_TRUE(setWindowState(shell, state, QStringLiteral("hidden-right")));
    EXPECT_EQ(shell.lastPosition, (core::PhysicalPosition{1412, 300}));
    ASSERT_TRUE(setWindowState(shell, state, QStringLiteral("expanded")));
    EXPECT_EQ(shell.lastSize, (core::LogicalSize{440, 680}));
    EXPECT_EQ(shell.lastPosition, (core::PhysicalPosition{982, 43}));
    EXPECT_EQ(state.savedPosition.load().value(), std::nullopt);
}

struct RefusalCase {
    const char* name;
    std::string failing;
    bool noMonitor;
    const char* word;
    const char* answer;
    bool changesNothing;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.name;
}

class SetWindowStateRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SetWindowStateRefusals, AnswerTheFirstFailure) {
    const RefusalCase& c = GetParam();
    ScriptedWindowShell shell;
    shell.failing = c.failing;
    if (c.noMonitor)
        shell.workArea.reset();
    core::RevodiviState state;
    const CommandResult answer = setWindowState(shell, state, QString::fromLatin1(c.word));
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error().toStdString(), c.answer);
    if (c.changesNothing) {
        for (const auto& call : shell.calls)
            EXPECT_FALSE(call.starts_with("set")) << call;
        EXPECT_EQ(state.savedPosition.load().value(), std::nullopt);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, SetWindowStateRefusals,
    ::testing::Values(
        RefusalCase{"UnknownWord", "", false, "hidden", "Unsupported terminal window state", true},
        RefusalCase{"WrongCase", "", false, "Compact", "Unsupported terminal window state", true},
        RefusalCase{"NoMonitorBeforeWordCheck", "", true, "bogus", "No active monitor was found",
                    true},
        RefusalCase{"MonitorQueryFails", "currentWorkArea", false, "compact",
                    "currentWorkArea failed", true},
        RefusalCase{"ScaleQueryFails", "scaleFactor", false, "compact", "scaleFactor failed", true},
        RefusalCase{"InnerSizeQueryFails", "innerSize", false, "compact", "innerSize failed", true},
        RefusalCase{"SetterFailureStopsLaterSetters", "setSize", false, "compact", "setSize failed",
                    false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(SetWindowState, SetterFailureKeepsEarlierSettersApplied) {
    ScriptedWindowShell shell;
    shell.failing = "setSize";
    core::RevodiviState state;
    ASSERT_FALSE(setWindowState(shell, state, QStringLiteral("compact")));
    EXPECT_EQ(shell.calls.back(), "setSize");
    EXPECT_NE(std::find(shell.calls.begin(), shell.calls.end(), "setResizable"), shell.calls.end());
}

TEST(SetWindowState, UnusableRememberedFieldsFallBackToDefaults) {
    ScriptedWindowShell shell;
    shell.inner = {600, 800};
    shell.outer = {100, 200};
    core::RevodiviState state;
    ASSERT_TRUE(setWindowState(shell, state, QStringLiteral("compact")));
    state.savedPosition.markUnusable();
    state.savedExpandedSize.markUnusable();
    shell.outer = {1082, 300};
    ASSERT_TRUE(setWindowState(shell, state, QStringLiteral("expanded")));
    EXPECT_EQ(shell.lastSize, (core::LogicalSize{440, 680}));
    EXPECT_EQ(shell.lastPosition, (core::PhysicalPosition{982, 43}));
}

TEST(PlaceWindowAtTopRight, SkipsPlacementWithoutAMonitor) {
    ScriptedWindowShell shell;
    shell.workArea.reset();
    placeWindowAtTopRight(shell);
    EXPECT_EQ(std::count(shell.calls.begin(), shell.calls.end(), "setPosition"), 0);

    ScriptedWindowShell unreadableScale;
    unreadableScale.failing = "scaleFactor";
    unreadableScale.workArea = WorkArea{0, 0, 800, 600};
    placeWindowAtTopRight(unreadableScale);
    EXPECT_EQ(unreadableScale.lastPosition, (core::PhysicalPosition{342, 0}));
}

} // namespace
} // namespace revodivi::host
