#include "host/window/window_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace revodivi::host {
namespace {

using ::testing::ElementsAre;

/// A window shell that records every setter and can fail any one query or setter.
class ScriptedShell final : public WindowShell {
public:
    std::optional<WorkArea> workArea = WorkArea{0, 25, 1440, 875};
    core::PhysicalPosition outer{982, 43};
    PhysicalSize inner{440, 680};
    double scale = 1;
    std::string failing; // name of the call that fails
    std::vector<std::string> calls;
    core::LogicalSize lastSize;
    core::PhysicalPosition lastPosition;

    ShellResult<std::optional<WorkArea>> currentWorkArea() override {
        return answer("currentWorkArea", workArea);
    }
    ShellResult<core::PhysicalPosition> outerPosition() override {
        return answer("outerPosition", outer);
    }
    ShellResult<PhysicalSize> outerSize() override { return answer("outerSize", inner); }
    ShellResult<PhysicalSize> innerSize() override { return answer("innerSize", inner); }
    ShellResult<double> scaleFactor() override { return answer("scaleFactor", scale); }
    ShellResult<void> setMinimumSize(core::LogicalSize) override { return step("setMinimumSize"); }
    ShellResult<void> setResizable(bool) override { return step("setResizable"); }
    ShellResult<void> setSize(core::LogicalSize size) override {
        lastSize = size;
        return step("setSize");
    }
    ShellResult<void> setPosition(core::PhysicalPosition position) override {
        lastPosition = position;
        return step("setPosition");
    }
    ShellResult<void> setAlwaysOnTop(bool) override { return step("setAlwaysOnTop"); }
    ShellResult<void> startDrag() override { return step("startDrag"); }

private:
    template <typename T> ShellResult<T> answer(const std::string& name, T value) {
        calls.push_back(name);
        if (failing == name)
            return std::unexpected(QString::fromStdString(name + " failed"));
        return value;
    }
    ShellResult<void> step(const std::string& name) {
        calls.push_back(name);
        if (failing == name)
            return std::unexpected(QString::fromStdString(name + " failed"));
        return {};
    }
};

TEST(SetWindowState, AppliesSettersInOrderAndAnswersNull) {
    ScriptedShell shell;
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
    ScriptedShell shell;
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
    ScriptedShell shell;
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
    ScriptedShell shell;
    shell.failing = "setSize";
    core::RevodiviState state;
    ASSERT_FALSE(setWindowState(shell, state, QStringLiteral("compact")));
    EXPECT_EQ(shell.calls.back(), "setSize");
    EXPECT_NE(std::find(shell.calls.begin(), shell.calls.end(), "setResizable"), shell.calls.end());
}

TEST(SetWindowState, UnusableRememberedFieldsFallBackToDefaults) {
    ScriptedShell shell;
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
    ScriptedShell shell;
    shell.workArea.reset();
    placeWindowAtTopRight(shell);
    EXPECT_EQ(std::count(shell.calls.begin(), shell.calls.end(), "setPosition"), 0);

    ScriptedShell unreadableScale;
    unreadableScale.failing = "scaleFactor";
    unreadableScale.workArea = WorkArea{0, 0, 800, 600};
    placeWindowAtTopRight(unreadableScale);
    EXPECT_EQ(unreadableScale.lastPosition, (core::PhysicalPosition{342, 0}));
}

} // namespace
} // namespace revodivi::host
