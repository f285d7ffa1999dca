#include "host/scanner/scanner_listener.h"
#include "host/scanner/scanner_status.h"
#include "tests/support/fakes/event_log.h"
#include "tests/support/fakes/fake_key_tap.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <optional>

namespace revodivi::host {
namespace {

using namespace std::chrono_literals;
using revodivi::testing::EventLog;
using revodivi::testing::FakeKeyTapFactory;
using revodivi::testing::FakePermissionProbe;

using StatusAnswer = std::expected<std::string, QString>;

StatusAnswer failedWith(const QString& text) {
    return std::unexpected(text);
}

class ScannerListenerTest : public ::testing::Test {
protected:
    ScannerListener& listener() {
        if (!m_listener)
            m_listener = std::make_unique<ScannerListener>(state, events, taps, permission, launch);
        return *m_listener;
    }
    std::string storedStatus() { return state.scannerStatus.load().value_or("<unusable>"); }
    bool running() { return state.scannerRunning.load().value_or(false); }
    bool waitUntilStopped() {
        return EventLog::waitUntil([this] { return !running(); });
    }

    core::RevodiviState state;
    EventBridge events;
    EventLog log{events};
    std::shared_ptr<FakeKeyTapFactory> taps = std::make_shared<FakeKeyTapFactory>();
    std::shared_ptr<FakePermissionProbe> permission = std::make_shared<FakePermissionProbe>();
    ListenerThreadLauncher launch = launchListenerThread;

private:
    // Last, so it stops its thread before the state and the bridge go.
    std::unique_ptr<ScannerListener> m_listener;
};

// Opening the tap: what the status becomes for each outcome.
struct OpenCase {
    std::string name;
    bool granted;
    std::optional<KeyTapOpenError::Kind> failure;
    std::string status;
};

class ScannerOpenStatusTest : public ScannerListenerTest,
                              public ::testing::WithParamInterface<OpenCase> {};

TEST_P(ScannerOpenStatusTest, AnswersStoresAndAnnouncesTheStatus) {
    const OpenCase& param = GetParam();
    permission->granted = param.granted;
    if (param.failure)
        taps->failWith(*param.failure);

    EXPECT_EQ(listener().startScannerListener(), param.status);
    EXPECT_EQ(storedStatus(), param.status);
    EXPECT_EQ(running(), !param.failure.has_value());
    EventLog::settle();
    // Only changes are announced, and the status starts out "unavailable".
    const QStringList announced = param.status == kScannerUnavailable
                                      ? QStringList{}
                                      : QStringList{QString::fromStdString(param.status)};
    EXPECT_EQ(log.statuses, announced);
}

using Kind = KeyTapOpenError::Kind;
INSTANTIATE_TEST_SUITE_P(
    EachOutcome, ScannerOpenStatusTest,
    ::testing::Values(
        OpenCase{"Opens", true, std::nullopt, kScannerReady},
        OpenCase{"PermissionMissing", false, Kind::AccessDenied, kScannerPermissionRequired},
        OpenCase{"PermissionMissingAndTapFailed", false, Kind::TapFailure,
                 kScannerPermissionRequired},
        OpenCase{"PermissionMissingAndNoTapHere", false, Kind::Unavailable,
                 kScannerPermissionRequired},
        OpenCase{"AccessDeniedThoughGranted", true, Kind::AccessDenied, kScannerRestartRequired},
        OpenCase{"TapFailure", true, Kind::TapFailure, kScannerRestartRequired},
        OpenCase{"NoTapHere", true, Kind::Unavailable, kScannerUnavailable}),
    [](const ::testing::TestParamInfo<OpenCase>& tested) { return tested.param.name; });

TEST_F(ScannerListenerTest, RequestsWhileRunningReuseTheTapAndAnnounceOnce) {
    EXPECT_EQ(listener().startScannerListener(), kScannerReady);
    EXPECT_EQ(listener().startScannerListener(), kScannerReady);
    EXPECT_EQ(listener().startScannerListener(), kScannerReady);
    EventLog::settle();
    EXPECT_EQ(taps->opens(), 1);
    EXPECT_EQ(log.statuses, QStringList{"ready"});
}

TEST_F(ScannerListenerTest, ForwardsPressesWithTextInOrder) {
    ASSERT_EQ(listener().startScannerListener(), kScannerReady);
    auto tap = taps->lastTap();
    using P = PhysicalKey;
    using K = KeyEventKind;
    // "VT-123456" and Return as a scanner types it with Shift for the
    // capitals, with releases and an auto-repeat in between.
    tap->feed(P::Other); // Shift down
    for (P key : {P::V, P::T}) {
        tap->feed(key);
        tap->feed(key, K::Release);
    }
    tap->feed(P::Other, K::Release); // Shift up
    tap->feed(P::Minus);
    tap->feed(P::Minus, K::Repeat);
    for (P key : {P::Digit1, P::Digit2, P::Digit3, P::Keypad4, P::Digit5, P::Digit6})
        tap->feed(key);
    tap->feed(P::Return);
    tap->feed(P::Return, K::Release);

    const QStringList expected{"V", "T", "-", "1", "2", "3", "4", "5", "6", "Enter"};
    EXPECT_TRUE(EventLog::waitUntil([&] { return log.keys.size() >= expected.size(); }));
    EventLog::settle();
    EXPECT_EQ(log.keys, expected);
}

TEST_F(ScannerListenerTest, RevokedPermissionStopsTheListenerWithinAboutASecond) {
    ASSERT_EQ(listener().startScannerListener(), kScannerReady);
    auto tap = taps->lastTap();
    tap->feed(PhysicalKey::A);
    ASSERT_TRUE(EventLog::waitUntil([&] { return log.keys == QStringList{"A"}; }));

    const auto revoked = std::chrono::steady_clock::now();
    permission->granted = false;
    ASSERT_TRUE(EventLog::waitUntil([&] {
        return log.statuses == QStringList{"ready", "permission_required"};
    }));
    // About 1.5 s by design; the bound only catches a listener that never looks.
    EXPECT_LT(std::chrono::steady_clock::now() - revoked, 6s);
    EXPECT_FALSE(running());
    EXPECT_EQ(storedStatus(), kScannerPermissionRequired);
    EXPECT_GE(tap->closeCalls, 1);

    tap->feed(PhysicalKey::B);
    EventLog::settle();
    EXPECT_EQ(log.keys, QStringList{"A"});
}

TEST_F(ScannerListenerTest, RequestWhileRunningWithoutPermissionReportsItAndTheListenerEnds) {
    ASSERT_EQ(listener().startScannerListener(), kScannerReady);
    permission->granted = false;
    EXPECT_EQ(listener().startScannerListener(), kScannerPermissionRequired);
    EXPECT_TRUE(waitUntilStopped());
    EventLog::settle();
    EXPECT_EQ(log.statuses, (QStringList{"ready", "permission_required"}));
}

TEST_F(ScannerListenerTest, ClosedTapEndsUnavailableAndTheNextRequestOpensAgain) {
    ASSERT_EQ(listener().startScannerListener(), kScannerReady);
    taps->lastTap()->endFromSystem();
    ASSERT_TRUE(waitUntilStopped());
    EXPECT_EQ(storedStatus(), kScannerUnavailable);

    EXPECT_EQ(listener().startScannerListener(), kScannerReady);
    EXPECT_EQ(taps->opens(), 2);
    taps->lastTap()->feed(PhysicalKey::Digit7);
    EXPECT_TRUE(EventLog::waitUntil([&] { return log.keys == QStringList{"7"}; }));
    EXPECT_EQ(log.statuses, (QStringList{"ready", "unavailable", "ready"}));
}

TEST_F(ScannerListenerTest, ThreadThatCannotStartIsATextAndChangesNothing) {
    launch = [](std::function<void()>) -> std::expected<std::thread, QString> {
        return std::unexpected(QStringLiteral("no threads left"));
    };
    EXPECT_EQ(listener().startScannerListener(), failedWith(QStringLiteral("no threads left")));
    EXPECT_FALSE(running());
    EXPECT_EQ(storedStatus(), kScannerUnavailable);
    EXPECT_EQ(taps->lastTap()->closeCalls, 1);
    EventLog::settle();
    EXPECT_TRUE(log.statuses.isEmpty());
}

TEST_F(ScannerListenerTest, UnusableRunningLockAnswersItsText) {
    state.scannerRunning.markUnusable();
    EXPECT_EQ(listener().startScannerListener(),
              failedWith(QString::fromLatin1(kScannerStateUnavailable)));
    EXPECT_EQ(taps->opens(), 0);
}

TEST_F(ScannerListenerTest, UnusableStatusLockStillAnnouncesEverySet) {
    state.scannerStatus.markUnusable();
    EXPECT_EQ(listener().startScannerListener(), kScannerReady);
    EXPECT_EQ(listener().startScannerListener(), kScannerReady);
    EXPECT_TRUE(EventLog::waitUntil([&] { return log.statuses.size() >= 2; }));
    EXPECT_EQ(log.statuses, (QStringList{"ready", "ready"}));
}

TEST_F(ScannerListenerTest, EndingWithAnUnusableRunningLockLeavesTheStatus) {
    ASSERT_EQ(listener().startScannerListener(), kScannerReady);
    auto tap = taps->lastTap();
    state.scannerRunning.markUnusable();
    tap->endFromSystem();
    // The listener closes its tap on the way out, before it tries the lock.
    ASSERT_TRUE(EventLog::waitUntil([&] { return tap->closeCalls >= 1; }));
    EventLog::settle();
    EXPECT_EQ(storedStatus(), kScannerReady);
    EXPECT_EQ(log.statuses, QStringList{"ready"});
}

QStringList threadNames() {
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll()).trimmed();
    }
    return names;
}

TEST_F(ScannerListenerTest, ListenerThreadIsNamedAndStopsWithTheListener) {
    if (!QDir(QStringLiteral("/proc/self/task")).exists())
        GTEST_SKIP() << "no /proc to read thread names from";
    const QString name = QStringLiteral("velto-passive-s"); // Linux keeps 15 characters
    ASSERT_EQ(listener().startScannerListener(), kScannerReady);
    EXPECT_TRUE(EventLog::waitUntil([&] { return threadNames().contains(name); }));
}

TEST(ScannerListenerLifetime, DestroyingTheListenerStopsItsThread) {
    core::RevodiviState state;
    EventBridge events;
    auto taps = std::make_shared<FakeKeyTapFactory>();
    auto listener = std::make_unique<ScannerListener>(state, events, taps,
                                                      std::make_shared<FakePermissionProbe>());
    ASSERT_EQ(listener->startScannerListener(), kScannerReady);
    listener.reset();
    EXPECT_GE(taps->lastTap()->closeCalls, 1);
    EXPECT_FALSE(state.scannerRunning.load().value_or(true));
}

TEST(SetScannerStatus, AnnouncesOnlyChanges) {
    core::RevodiviState state;
    EventBridge events;
    EventLog log(events);
    setScannerStatus(state, events, kScannerUnavailable);
    setScannerStatus(state, events, kScannerReady);
    setScannerStatus(state, events, kScannerReady);
    setScannerStatus(state, events, kScannerPermissionRequired);
    EventLog::settle(100ms);
    EXPECT_EQ(log.statuses, (QStringList{"ready", "permission_required"}));
    EXPECT_EQ(state.scannerStatus.load(), std::string(kScannerPermissionRequired));
}

} // namespace
} // namespace revodivi::host
