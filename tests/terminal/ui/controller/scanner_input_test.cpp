#include "terminal/ui/controller/scanner_input_controller.h"
#include "tests/support/fakes/fake_host.h"
#include "tests/support/fakes/fake_platform.h"
#include "tests/support/fakes/fake_scheduler.h"
#include "tests/support/fakes/observed_bridge.h"
#include "tests/terminal/ui/controller/register_harness.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace revodivi::ui::testing {
namespace {

using namespace std::chrono_literals;
using revodivi::testing::ObservedBridge;

/// A scanner input on fake keys, events, focus and clock, recording the
/// codes it hands on and the statuses it applies.
struct ScannerRig {
    explicit ScannerRig(bool withHost = true)
        : m_withHost(withHost) {}

    ScannerInputController& start(state::HostBridge* bridge = nullptr) {
        state::HostBridge* chosen = bridge != nullptr ? bridge : &host;
        scanner = std::make_unique<ScannerInputController>(
            ScannerInputController::Sources{.host = m_withHost ? chosen : nullptr,
                                            .events = m_withHost ? &events : nullptr,
                                            .keys = keys,
                                            .focus = focus,
                                            .scheduler = scheduler},
            ScannerInputController::Hooks{
                .dispatch = [this](std::string code) { codes.push_back(std::move(code)); },
                .applyStatus =
                    [this](ScannerStatus applied) {
                        status = applied;
                        statuses.push_back(applied);
                    },
                .status = [this] { return status; }});
        scanner->start();
        settle();
        return *scanner;
    }

    /// A scanner burst through the window: its characters, then Enter.
    void scanInWindow(const QString& code) {
        for (const QChar character : code)
            keys.press(QString(character));
        keys.press(QStringLiteral("Enter"));
    }

    /// The same burst as the host's listener forwards it.
    void scanThroughHost(const QString& code) {
        for (const QChar character : code)
            events.emitEvent(QStringLiteral("scanner-key"), QString(character));
        events.emitEvent(QStringLiteral("scanner-key"), QStringLiteral("Enter"));
    }

    int polls() const { return host.count("get_scanner_status"); }

    FakeHost host;
    FakeHostEvents events;
    FakeWindowKeys keys;
    FakeWindowFocus focus;
    FakeScheduler scheduler;
    ScannerStatus status = ScannerStatus::Checking;
    std::vector<ScannerStatus> statuses;
    std::vector<std::string> codes;
    std::unique_ptr<ScannerInputController> scanner;

private:
    bool m_withHost;
};

const QString kCode = QStringLiteral("7290000000019");

TEST(ScannerKeys, AFocusedFieldTakesTheTypingAndEmptiesTheBurst) {
    ScannerRig rig(/*withHost=*/false);
    rig.start();
    // Half a code typed outside a field, then a field takes the keyboard:
    // the half is gone, and nothing typed into the field forms a scan.
    for (const QChar character : QStringLiteral("729000"))
        rig.keys.press(QString(character));
    rig.keys.editable = true;
    rig.scanInWindow(kCode);
    EXPECT_TRUE(rig.codes.empty());

    // The rest of the first code after the field lets go stands alone.
    rig.keys.editable = false;
    rig.scanInWindow(QStringLiteral("0000019"));
    EXPECT_EQ(rig.codes, std::vector<std::string>{"0000019"});
}

struct RepeatCase {
    const char* name;
    std::vector<std::chrono::milliseconds> completedAt;
    int dispatched;
};

class ScannerRepeats : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(ScannerRepeats, TheSameCodeWithin250MsOfItsFirstEmissionIsDroppedOnce) {
    ScannerRig rig(/*withHost=*/false);
    rig.start();
    std::chrono::milliseconds previous{0};
    for (const auto at : GetParam().completedAt) {
        rig.scheduler.advance(at - previous);
        previous = at;
        rig.scanInWindow(kCode);
    }
    EXPECT_EQ(static_cast<int>(rig.codes.size()), GetParam().dispatched);
}

INSTANTIATE_TEST_SUITE_P(Table, ScannerRepeats,
                         ::testing::Values(RepeatCase{"within", {0ms, 100ms}, 1},
                                           RepeatCase{"atTheLimit", {0ms, 250ms}, 1},
                                           RepeatCase{"justAfter", {0ms, 251ms}, 2},
                                           // The dropped repeat at 200 does not restart the count.
                                           RepeatCase{"notRenewed", {0ms, 200ms, 400ms}, 2}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ScannerKeys, ADifferentCodeIsNeverDroppedAsARepeat) {
    ScannerRig rig(/*withHost=*/false);
    rig.start();
    rig.scanInWindow(kCode);
    rig.scanInWindow(QStringLiteral("7290000000026"));
    EXPECT_EQ(rig.codes.size(), 2U);
}

TEST(ScannerKeys, WhileTheHostListenerIsReadyOnlyItsKeysCount) {
    ScannerRig rig;
    rig.host.scannerStatus = "ready";
    rig.start();
    ASSERT_EQ(rig.status, ScannerStatus::Ready);

    // A key pressed in the window arrives twice: from the window and from
    // the host. Only the host's copy may feed the burst.
    for (const QChar character : kCode) {
        rig.keys.press(QString(character));
        rig.events.emitEvent(QStringLiteral("scanner-key"), QString(character));
    }
    rig.keys.press(QStringLiteral("Enter"));
    rig.events.emitEvent(QStringLiteral("scanner-key"), QStringLiteral("Enter"));
    EXPECT_EQ(rig.codes, std::vector<std::string>{kCode.toStdString()});

    // With the listener not running the window's keys are the scanner.
    rig.events.emitEvent(QStringLiteral("scanner-status"), QStringLiteral("permission_required"));
    rig.scheduler.advance(300ms);
    rig.scanInWindow(kCode);
    EXPECT_EQ(rig.codes.size(), 2U);
}

TEST(ScannerKeys, TheHostsKeysAreJudgedByTheSameFocusRule) {
    ScannerRig rig;
    rig.start();
    rig.keys.editable = true;
    rig.scanThroughHost(kCode);
    EXPECT_TRUE(rig.codes.empty());
    rig.keys.editable = false;
    rig.scanThroughHost(kCode);
    EXPECT_EQ(rig.codes.size(), 1U);
}

TEST(ScannerStatusPoll, PollsEverySecondWhilePermissionIsMissingElseEveryFiveSeconds) {
    ScannerRig rig;
    rig.host.scannerStatus = "permission_required";
    rig.start();
    EXPECT_EQ(rig.polls(), 1);
    rig.scheduler.advance(1000ms);
    settle();
    EXPECT_EQ(rig.polls(), 2);

    rig.host.scannerStatus = "ready";
    rig.scheduler.advance(1000ms);
    settle();
    EXPECT_EQ(rig.polls(), 3);
    EXPECT_EQ(rig.status, ScannerStatus::Ready);
    rig.scheduler.advance(4999ms);
    settle();
    EXPECT_EQ(rig.polls(), 3);
    rig.scheduler.advance(1ms);
    settle();
    EXPECT_EQ(rig.polls(), 4);
    EXPECT_EQ(rig.scheduler.pendingDelays(), std::vector{5000ms});
}

TEST(ScannerStatusPoll, FocusAndBecomingVisiblePollAtOnceAndLeaveExactlyOneTimer) {
    ScannerRig rig;
    rig.start();
    rig.focus.gain();
    settle();
    rig.focus.show();
    settle();
    EXPECT_EQ(rig.polls(), 3);
    EXPECT_EQ(rig.scheduler.pendingDelays(), std::vector{5000ms});
}

TEST(ScannerStatusPoll, JoinedPollsAskOnceAndLeaveOneTimer) {
    ScannerRig rig;
    ObservedBridge observed(rig.host);
    auto held = observed.hold("get_scanner_status");
    rig.start(&observed);
    rig.focus.gain(); // joins the question still on its way
    settle();
    held->finish();
    settle();
    EXPECT_EQ(rig.host.count("get_scanner_status"), 1);
    EXPECT_EQ(rig.scheduler.pendingDelays(), std::vector{5000ms});
}

TEST(ScannerStatusPoll, AStatusPushedWhileAPollIsOnItsWayWins) {
    ScannerRig rig;
    ObservedBridge observed(rig.host);
    rig.host.scannerStatus = "permission_required";
    auto held = observed.hold("get_scanner_status");
    rig.start(&observed);
    rig.events.emitEvent(QStringLiteral("scanner-status"), QStringLiteral("ready"));
    held->finish();
    settle();
    EXPECT_EQ(rig.status, ScannerStatus::Ready);
    EXPECT_EQ(rig.statuses, std::vector{ScannerStatus::Ready});
}

TEST(ScannerStatusPoll, AFailedQuestionReadsAsUnavailableAndUnknownWordsToo) {
    ScannerRig rig;
    rig.host.failures["get_scanner_status"] = 1;
    rig.start();
    EXPECT_EQ(rig.status, ScannerStatus::Unavailable);
    rig.events.emitEvent(QStringLiteral("scanner-status"), QStringLiteral("sleeping"));
    EXPECT_EQ(rig.status, ScannerStatus::Unavailable);
    rig.events.emitEvent(QStringLiteral("scanner-status"), QStringLiteral("restart_required"));
    EXPECT_EQ(rig.status, ScannerStatus::RestartRequired);
}

TEST(ScannerStatusPoll, AfterStopNothingIsPolledHeardOrApplied) {
    ScannerRig rig;
    ObservedBridge observed(rig.host);
    auto held = observed.hold("get_scanner_status");
    rig.start(&observed);
    rig.scanner->stop();
    held->finish();
    settle();
    rig.events.emitEvent(QStringLiteral("scanner-status"), QStringLiteral("ready"));
    rig.scanThroughHost(kCode);
    rig.scanInWindow(kCode);
    rig.focus.gain();
    rig.scheduler.advance(10000ms);
    settle();
    EXPECT_TRUE(rig.statuses.empty());
    EXPECT_TRUE(rig.codes.empty());
    EXPECT_TRUE(rig.scheduler.pendingDelays().empty());
    EXPECT_EQ(rig.host.count("get_scanner_status"), 1);
}

TEST(ScannerStatusPoll, WithoutTheHostThereIsNoPollAndTheWindowIsTheScanner) {
    ScannerRig rig(/*withHost=*/false);
    rig.start();
    EXPECT_EQ(rig.polls(), 0);
    EXPECT_TRUE(rig.scheduler.pendingDelays().empty());
    rig.scanInWindow(kCode);
    EXPECT_EQ(rig.codes.size(), 1U);
}

} // namespace
} // namespace revodivi::ui::testing
