#include "tests/terminal/updates/update_harness.h"

#include <gtest/gtest.h>

namespace revodivi::updates::testing {
namespace {

using namespace std::chrono_literals;
using Event = DownloadProgressEvent;
using Log = std::vector<std::string>;

Event started(std::optional<std::int64_t> length) {
    return {.kind = Event::Kind::Started, .contentLength = length};
}
Event chunk(std::int64_t length) {
    return {.kind = Event::Kind::Progress, .chunkLength = length};
}
Event finished() {
    return {.kind = Event::Kind::Finished};
}

// ---------------------------------------------------------------------------
// When a check runs

struct GapCase {
    const char* name;
    /// Triggers after the start's check, at times counted from the start.
    std::vector<std::pair<std::chrono::milliseconds, Trigger>> steps;
    int checks;
};

void PrintTo(const GapCase& row, std::ostream* out) {
    *out << row.name;
}

class CheckGap : public ::testing::TestWithParam<GapCase> {};

TEST_P(CheckGap, UnforcedChecksKeepThirtySecondsFromThePreviousStart) {
    UpdateHarness harness;
    harness.start();
    ASSERT_EQ(harness.checks(), 1);
    std::chrono::milliseconds now{0};
    for (const auto& [at, trigger] : GetParam().steps) {
        harness.scheduler.advance(at - now);
        now = at;
        harness.fire(trigger);
    }
    EXPECT_EQ(harness.checks(), GetParam().checks);
}

INSTANTIATE_TEST_SUITE_P(
    Triggers, CheckGap,
    ::testing::Values(GapCase{"focus_10s_after_start", {{10s, Trigger::Focus}}, 1},
                      GapCase{"back_online_10s_after_start", {{10s, Trigger::BackOnline}}, 1},
                      GapCase{"retry_just_inside_the_gap", {{29999ms, Trigger::Retry}}, 1},
                      GapCase{"focus_at_the_gap", {{30s, Trigger::Focus}}, 2},
                      GapCase{"focus_then_back_online_10s_apart",
                              {{40s, Trigger::Focus}, {50s, Trigger::BackOnline}},
                              2},
                      GapCase{"header_button_inside_the_gap", {{10s, Trigger::HeaderButton}}, 2},
                      GapCase{"release_notice_inside_the_gap", {{10s, Trigger::ReleaseNotice}}, 2},
                      GapCase{"focus_then_header_button_10s_apart",
                              {{40s, Trigger::Focus}, {50s, Trigger::HeaderButton}},
                              3},
                      GapCase{"a_forced_check_restarts_the_gap",
                              {{20s, Trigger::HeaderButton}, {40s, Trigger::Focus}},
                              2}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(UpdateController, GapCountsFromTheStartOfASlowCheck) {
    UpdateHarness harness;
    const auto first = harness.updater.holdCheck();
    harness.start();
    harness.scheduler.advance(25s);
    FakeUpdater::open(first);
    settle();
    ASSERT_EQ(harness.state(), UpdateState::current());

    harness.scheduler.advance(5s);
    harness.fire(Trigger::Focus);
    EXPECT_EQ(harness.checks(), 2);
}

TEST(UpdateController, RetryInsideTheGapLeavesTheErrorShown) {
    UpdateHarness harness;
    harness.updater.checkAnswers = {FakeUpdater::failure("timed out")};
    harness.start();
    ASSERT_EQ(harness.state(), UpdateState::error());

    harness.scheduler.advance(20s);
    harness.fire(Trigger::Retry);
    EXPECT_EQ(harness.checks(), 1);
    EXPECT_EQ(harness.state(), UpdateState::error());

    harness.scheduler.advance(10s);
    harness.fire(Trigger::Retry);
    EXPECT_EQ(harness.checks(), 2);
    EXPECT_EQ(harness.state(), UpdateState::current());
}

struct ForcedDuringCheckCase {
    const char* name;
    FakeUpdater::CheckAnswer firstAnswer;
    int checks;
    UpdateState finalState;
};

void PrintTo(const ForcedDuringCheckCase& row, std::ostream* out) {
    *out << row.name;
}

class ForcedDuringCheck : public ::testing::TestWithParam<ForcedDuringCheckCase> {};

TEST_P(ForcedDuringCheck, IsRememberedOnceAndDroppedWhenAReleaseWasFound) {
    UpdateHarness harness;
    harness.updater.checkAnswers = {GetParam().firstAnswer};
    const auto first = harness.updater.holdCheck();
    harness.start();
    ASSERT_EQ(harness.state(), UpdateState::checking());

    for (const Trigger trigger : {Trigger::ReleaseNotice, Trigger::ReleaseNotice,
                                  Trigger::HeaderButton, Trigger::ReleaseNotice, Trigger::Focus})
        harness.fire(trigger);
    EXPECT_EQ(harness.checks(), 1);

    FakeUpdater::open(first);
    settle();
    EXPECT_EQ(harness.checks(), GetParam().checks);
    EXPECT_EQ(harness.state(), GetParam().finalState);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ForcedDuringCheck,
    ::testing::Values(
        ForcedDuringCheckCase{"nothing_new", FakeUpdater::noRelease(), 2, UpdateState::current()},
        ForcedDuringCheckCase{"failed", FakeUpdater::failure("502"), 2, UpdateState::current()},
        ForcedDuringCheckCase{"release_found", FakeUpdater::release("0.3.19"), 1,
                              UpdateState::ready("0.3.19")}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(UpdateController, PassesTheCheckAndDownloadTimeouts) {
    UpdateHarness harness;
    harness.updater.laterChecks = FakeUpdater::release("0.3.19");
    harness.start();
    harness.install();
    ASSERT_EQ(harness.updater.calls("restart"), 1);
    EXPECT_EQ(harness.updater.checkTimeouts, (std::vector{10000ms, 10000ms}));
    EXPECT_EQ(harness.updater.downloadTimeouts, (std::vector{600000ms}));
}

// ---------------------------------------------------------------------------
// Download progress

struct ProgressCase {
    const char* name;
    std::vector<std::pair<Event, std::optional<int>>> steps;
};

void PrintTo(const ProgressCase& row, std::ostream* out) {
    *out << row.name;
}

class DownloadProgress : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(DownloadProgress, ShowsTheFlooredPercentCappedAt99OrNoneWithoutALength) {
    UpdateHarness harness;
    harness.updater.checkAnswers = {FakeUpdater::release("0.3.19")};
    const auto download = harness.updater.holdDownload();
    harness.start();
    ASSERT_EQ(harness.state(), UpdateState::downloading("0.3.19", std::nullopt));

    for (const auto& [event, percent] : GetParam().steps) {
        harness.updater.progress(event);
        EXPECT_EQ(harness.state(), UpdateState::downloading("0.3.19", percent));
    }
    FakeUpdater::open(download);
    settle();
    EXPECT_EQ(harness.state(), UpdateState::ready("0.3.19"));
}

INSTANTIATE_TEST_SUITE_P(
    Events, DownloadProgress,
    ::testing::Values(ProgressCase{"length_known",
                                   {{started(200), 0},
                                    {chunk(50), 25},
                                    {chunk(149), 99},
                                    {chunk(1), 99},
                                    {finished(), 99}}},
                      ProgressCase{"floored", {{started(3), 0}, {chunk(1), 33}, {chunk(1), 66}}},
                      ProgressCase{"more_than_announced", {{started(100), 0}, {chunk(150), 99}}},
                      ProgressCase{"no_length",
                                   {{started(std::nullopt), std::nullopt},
                                    {chunk(500), std::nullopt},
                                    {finished(), std::nullopt}}},
                      ProgressCase{"zero_length",
                                   {{started(0), std::nullopt}, {chunk(10), std::nullopt}}}),
    [](const auto& row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------
// Failures of the check

struct CheckFailureCase {
    const char* name;
    FakeUpdater::CheckAnswer answer;
    bool downloadFails;
    std::set<UpdateHandle> closeFailures;
    Log log;
};

void PrintTo(const CheckFailureCase& row, std::ostream* out) {
    *out << row.name;
}

class CheckFailure : public ::testing::TestWithParam<CheckFailureCase> {};

TEST_P(CheckFailure, ShowsTheErrorWithTheReleaseClosedAndChecksLater) {
    UpdateHarness harness;
    harness.updater.checkAnswers = {GetParam().answer};
    if (GetParam().downloadFails)
        harness.updater.downloadFailure = QStringLiteral("signature mismatch");
    harness.updater.closeFailures = GetParam().closeFailures;
    harness.start();
    EXPECT_EQ(harness.state(), UpdateState::error());
    EXPECT_EQ(harness.updater.log, GetParam().log);

    // Nothing is held any more: the next check runs.
    harness.updater.downloadFailure.reset();
    harness.scheduler.advance(30s);
    harness.fire(Trigger::Retry);
    EXPECT_EQ(harness.checks(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, CheckFailure,
    ::testing::Values(CheckFailureCase{"check", FakeUpdater::failure("404"), false, {}, {"check"}},
                      CheckFailureCase{"download",
                                       FakeUpdater::release("0.3.19"),
                                       true,
                                       {},
                                       {"check", "download 1", "close 1"}},
                      CheckFailureCase{"download_then_close",
                                       FakeUpdater::release("0.3.19"),
                                       true,
                                       {1},
                                       {"check", "download 1", "close 1"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(UpdateController, ProgressReportedAfterAFailedDownloadChangesNothing) {
    UpdateHarness harness;
    harness.updater.checkAnswers = {FakeUpdater::release("0.3.19")};
    harness.updater.downloadFailure = QStringLiteral("connection reset");
    const auto download = harness.updater.holdDownload();
    harness.start();
    FakeUpdater::open(download);
    settle();
    ASSERT_EQ(harness.state(), UpdateState::error());

    harness.updater.progress(started(100));
    harness.updater.progress(chunk(40));
    EXPECT_EQ(harness.state(), UpdateState::error());
}

TEST(UpdateController, WhileReadyNoTriggerChecks) {
    UpdateHarness harness;
    harness.updater.checkAnswers = {FakeUpdater::release("0.3.19")};
    harness.start();
    ASSERT_EQ(harness.state(), UpdateState::ready("0.3.19"));

    harness.scheduler.advance(UpdateController::kCheckInterval * 2);
    for (const Trigger trigger : {Trigger::Focus, Trigger::BackOnline, Trigger::ReleaseNotice,
                                  Trigger::HeaderButton, Trigger::Retry})
        harness.fire(trigger);
    EXPECT_EQ(harness.checks(), 1);
    EXPECT_EQ(harness.state(), UpdateState::ready("0.3.19"));
}

// ---------------------------------------------------------------------------
// Install

TEST(UpdateController, InstallWaitsForTheGateReadWhenAsked) {
    UpdateHarness harness;
    harness.updater.laterChecks = FakeUpdater::release("0.3.19");
    harness.installAllowed = false;
    harness.start();
    ASSERT_EQ(harness.state(), UpdateState::ready("0.3.19"));

    harness.install();
    EXPECT_EQ(harness.state(), UpdateState::ready("0.3.19"));
    EXPECT_EQ(harness.logAfter("download 1"), Log{});

    harness.installAllowed = true;
    harness.install();
    EXPECT_EQ(harness.logAfter("download 1"),
              (Log{"saveDraft", "check", "close 2", "install 1/101", "restart"}));
}

TEST(UpdateController, InstallingHoldsChecksOffAndEndsInARestart) {
    UpdateHarness harness;
    harness.updater.laterChecks = FakeUpdater::release("0.3.19");
    harness.start();
    const auto install = harness.updater.holdInstall();
    harness.install();
    ASSERT_EQ(harness.state(), UpdateState::installing("0.3.19"));

    harness.scheduler.advance(UpdateController::kCheckInterval);
    harness.fire(Trigger::HeaderButton);
    harness.fire(Trigger::Focus);
    harness.install();
    EXPECT_EQ(harness.checks(), 2);
    EXPECT_EQ(harness.updater.calls("install 1/101"), 1);

    FakeUpdater::open(install);
    settle();
    EXPECT_EQ(harness.updater.log.back(), "restart");
}

TEST(UpdateController, ASaleOpenedDuringTheRecheckHoldsTheInstallReady) {
    UpdateHarness harness;
    harness.updater.laterChecks = FakeUpdater::release("0.3.19");
    harness.start();
    const auto recheck = harness.updater.holdCheck();
    harness.install();
    ASSERT_EQ(harness.state(), UpdateState::installing("0.3.19"));

    harness.installAllowed = false; // a sale is opened while the re-check runs
    FakeUpdater::open(recheck);
    settle();
    EXPECT_EQ(harness.state(), UpdateState::ready("0.3.19"));
    EXPECT_EQ(harness.updater.calls("install 1/101"), 0);
    EXPECT_EQ(harness.updater.calls("restart"), 0);

    // The release is still held: once the sale is done it installs.
    harness.installAllowed = true;
    harness.install();
    EXPECT_EQ(harness.updater.calls("install 1/101"), 1);
    EXPECT_EQ(harness.updater.log.back(), "restart");
}

struct InstallFailureCase {
    const char* name;
    std::function<void(UpdateHarness&)> arrange;
    /// The log after the download.
    Log log;
};

void PrintTo(const InstallFailureCase& row, std::ostream* out) {
    *out << row.name;
}

class InstallFailure : public ::testing::TestWithParam<InstallFailureCase> {};

TEST_P(InstallFailure, ShowsTheErrorWithTheDownloadReleased) {
    UpdateHarness harness;
    harness.updater.checkAnswers = {FakeUpdater::release("0.3.19"), FakeUpdater::release("0.3.19")};
    harness.start();
    GetParam().arrange(harness);
    harness.install();
    EXPECT_EQ(harness.state(), UpdateState::error());
    EXPECT_EQ(harness.logAfter("download 1"), GetParam().log);

    // The install is over and nothing is held: checks run again.
    const int checks = harness.checks();
    harness.scheduler.advance(30s);
    harness.fire(Trigger::Retry);
    EXPECT_EQ(harness.checks(), checks + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, InstallFailure,
    ::testing::Values(
        InstallFailureCase{"draft_save",
                           [](UpdateHarness& h) { h.saveFailure = "storage locked"; },
                           {"saveDraft", "close 1"}},
        InstallFailureCase{
            "recheck",
            [](UpdateHarness& h) { h.updater.checkAnswers = {FakeUpdater::failure("timed out")}; },
            {"saveDraft", "check", "close 1"}},
        InstallFailureCase{"close_of_the_recheck",
                           [](UpdateHarness& h) { h.updater.closeFailures = {2}; },
                           {"saveDraft", "check", "close 2", "close 1"}},
        InstallFailureCase{"install",
                           [](UpdateHarness& h) { h.updater.installFailure = "no bundle"; },
                           {"saveDraft", "check", "close 2", "install 1/101", "close 1"}},
        InstallFailureCase{"install_then_close",
                           [](UpdateHarness& h) {
                               h.updater.installFailure = "no bundle";
                               h.updater.closeFailures = {1};
                           },
                           {"saveDraft", "check", "close 2", "install 1/101", "close 1"}},
        InstallFailureCase{
            "restart",
            [](UpdateHarness& h) { h.updater.restartFailure = "no host"; },
            {"saveDraft", "check", "close 2", "install 1/101", "restart", "close 1"}},
        InstallFailureCase{"withdrawn_then_close",
                           [](UpdateHarness& h) {
                               h.updater.checkAnswers = {FakeUpdater::noRelease()};
                               h.updater.closeFailures = {1};
                           },
                           {"saveDraft", "check", "close 1"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(UpdateController, WithdrawnReleaseEndsCurrentWithoutARestart) {
    UpdateHarness harness;
    harness.updater.checkAnswers = {FakeUpdater::release("0.3.19"), FakeUpdater::noRelease()};
    harness.start();
    harness.install();
    EXPECT_EQ(harness.state(), UpdateState::current());
    EXPECT_EQ(harness.logAfter("download 1"), (Log{"saveDraft", "check", "close 1"}));
    EXPECT_EQ(harness.checks(), 2);
}

TEST(UpdateController, ChangedReleaseEndsCurrentThenDownloadsTheNewOne) {
    UpdateHarness harness;
    harness.updater.checkAnswers = {FakeUpdater::release("0.3.19"),
                                    FakeUpdater::release("0.3.19-1")};
    harness.updater.laterChecks = FakeUpdater::release("0.3.19-1");
    harness.start();

    launch(harness.controller->installUpdate());
    EXPECT_EQ(harness.state(), UpdateState::current());
    EXPECT_EQ(harness.logAfter("download 1"), (Log{"saveDraft", "check", "close 2", "close 1"}));

    // The new release is fetched on the next turn, inside the gap: forced.
    settle();
    EXPECT_EQ(harness.logAfter("close 1"), (Log{"check", "download 3"}));
    EXPECT_EQ(harness.state(), UpdateState::ready("0.3.19-1"));
}

// ---------------------------------------------------------------------------
// Triggers and lifetime

class TriggerAfterGap : public ::testing::TestWithParam<std::pair<Trigger, int>> {};

TEST_P(TriggerAfterGap, StartsACheck) {
    UpdateHarness harness;
    harness.start();
    harness.scheduler.advance(30s);
    harness.fire(GetParam().first);
    EXPECT_EQ(harness.checks(), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(
    Triggers, TriggerAfterGap,
    ::testing::Values(std::pair{Trigger::Focus, 2}, std::pair{Trigger::BackOnline, 2},
                      std::pair{Trigger::WentOffline, 1}, std::pair{Trigger::ReleaseNotice, 2},
                      std::pair{Trigger::HeaderButton, 2}, std::pair{Trigger::Retry, 2}),
    [](const auto& row) {
        std::string name = triggerName(row.param.first);
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

TEST(UpdateController, ChecksEveryFiveMinutes) {
    UpdateHarness harness;
    harness.start();
    harness.scheduler.advance(UpdateController::kCheckInterval - 1ms);
    EXPECT_EQ(harness.checks(), 1);
    harness.scheduler.advance(1ms);
    settle();
    EXPECT_EQ(harness.checks(), 2);
    harness.scheduler.advance(UpdateController::kCheckInterval);
    settle();
    EXPECT_EQ(harness.checks(), 3);
}

TEST(UpdateController, WithoutTheHostDoesNothing) {
    UpdateHarness harness;
    harness.start(false);
    EXPECT_EQ(harness.subscribes, 0);
    EXPECT_TRUE(harness.scheduler.pendingDelays().empty());
    harness.scheduler.advance(30s);
    for (const Trigger trigger : {Trigger::Focus, Trigger::BackOnline, Trigger::HeaderButton})
        harness.fire(trigger);
    EXPECT_EQ(harness.checks(), 0);
    EXPECT_EQ(harness.state(), UpdateState::idle());
}

TEST(UpdateController, GoingAwayEndsTheTriggersAndReleasesTheDownload) {
    UpdateHarness harness;
    harness.updater.checkAnswers = {FakeUpdater::release("0.3.19")};
    const auto download = harness.updater.holdDownload();
    harness.start();
    ASSERT_EQ(harness.subscribes, 1);

    harness.controller.reset();
    EXPECT_EQ(harness.unsubscribes, 1);
    EXPECT_TRUE(harness.scheduler.pendingDelays().empty());
    EXPECT_EQ(harness.updater.log.back(), "close 1");

    // The download answering late, and the window gaining focus, reach nobody.
    harness.updater.progress(started(100));
    FakeUpdater::open(download);
    harness.focus.gain();
    harness.scheduler.advance(UpdateController::kCheckInterval);
    settle();
    EXPECT_EQ(harness.checks(), 1);
}

} // namespace
} // namespace revodivi::updates::testing
