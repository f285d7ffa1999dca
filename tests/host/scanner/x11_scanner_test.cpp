#include "host/scanner/linux/x11_record_key_tap.h"
#include "host/scanner/scanner_commands.h"
#include "host/scanner/scanner_listener.h"
#include "host/scanner/scanner_status.h"
#include "tests/host/scanner/xtest_keyboard.h"
#include "tests/support/fakes/event_log.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>

#include <future>
#include <vector>

namespace revodivi::host {
namespace {

using namespace std::chrono_literals;
using revodivi::testing::EventLog;
using testing::XTestKeyboard;

bool xdotool(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// These run under tests/support/with-xvfb.sh, which gives each run a private
// X server with RECORD.
class X11Scanner : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X display; run through with-xvfb.sh";
    }

    ScannerListener& listener() {
        if (!m_listener)
            m_listener = std::make_unique<ScannerListener>(
                state, events, std::make_shared<X11RecordKeyTapFactory>(),
                std::make_shared<X11PermissionProbe>());
        return *m_listener;
    }

    core::RevodiviState state;
    EventBridge events;
    EventLog log{events};

private:
    std::unique_ptr<ScannerListener> m_listener;
};

struct Seen {
    KeyEventKind kind;
    PhysicalKey key;
    friend bool operator==(const Seen&, const Seen&) = default;
};

void PrintTo(const Seen& seen, std::ostream* out) {
    *out << "{kind " << static_cast<int>(seen.kind) << ", key " << static_cast<int>(seen.key)
         << "}";
}

/// The next `count` records of `tap`, waiting generously for each.
std::vector<Seen> receiveRecords(KeyTap& tap, std::size_t count) {
    std::vector<Seen> seen;
    while (seen.size() < count) {
        const KeyTapReceive received = tap.receive(10s);
        const auto* record = std::get_if<KeyRecord>(&received);
        if (record == nullptr)
            break;
        seen.push_back({record->kind, record->key});
    }
    return seen;
}

TEST_F(X11Scanner, TapSeesPressesReleasesAndModifiersByPhysicalKey) {
    auto opened = X11RecordKeyTapFactory().open();
    ASSERT_TRUE(opened.has_value()) << opened.error().text.toStdString();
    KeyTap& tap = **opened;

    XTestKeyboard keyboard;
    ASSERT_TRUE(keyboard.connected());
    keyboard.press("Shift_L");
    keyboard.tap("a");
    keyboard.release("Shift_L");
    keyboard.tap("KP_Enter");

    using K = KeyEventKind;
    using P = PhysicalKey;
    EXPECT_EQ(receiveRecords(tap, 6), (std::vector<Seen>{{K::Press, P::Other},
                                                         {K::Press, P::A},
                                                         {K::Release, P::A},
                                                         {K::Release, P::Other},
                                                         {K::Press, P::KeypadEnter},
                                                         {K::Release, P::KeypadEnter}}));
    tap.close();
    EXPECT_EQ(tap.receive(1s), KeyTapReceive(KeyTapClosed{}));
}

// The server holds recorded events until it next writes to some client.
// With no client taking the keys and the sender awaiting no reply, only the
// tap's own idle flush gets them out.
TEST_F(X11Scanner, KeysReachTheTapWhenNoClientTakesThem) {
    auto opened = X11RecordKeyTapFactory().open();
    ASSERT_TRUE(opened.has_value()) << opened.error().text.toStdString();
    XTestKeyboard keyboard;
    ASSERT_TRUE(keyboard.connected());
    keyboard.tapWithoutReply("c");
    EXPECT_EQ(receiveRecords(**opened, 2),
              (std::vector<Seen>{{KeyEventKind::Press, PhysicalKey::C},
                                 {KeyEventKind::Release, PhysicalKey::C}}));
}

TEST_F(X11Scanner, HeldKeyIsOnePressThenRepeats) {
    auto opened = X11RecordKeyTapFactory().open();
    ASSERT_TRUE(opened.has_value()) << opened.error().text.toStdString();
    ASSERT_TRUE(xdotool({"keydown", "b", "sleep", "1.2", "keyup", "b"}));

    std::vector<Seen> seen;
    while (seen.empty() || seen.back().kind != KeyEventKind::Release) {
        const auto next = receiveRecords(**opened, 1);
        if (next.empty())
            break;
        seen.push_back(next.front());
    }
    // The server repeats a held key as further presses without releases.
    using K = KeyEventKind;
    ASSERT_GE(seen.size(), 3u) << "the server did not auto-repeat the held key";
    EXPECT_EQ(seen.front(), (Seen{K::Press, PhysicalKey::B}));
    EXPECT_EQ(seen.back(), (Seen{K::Release, PhysicalKey::B}));
    for (std::size_t index = 1; index + 1 < seen.size(); ++index)
        EXPECT_EQ(seen[index], (Seen{K::Repeat, PhysicalKey::B})) << "at " << index;
}

TEST_F(X11Scanner, CloseWakesAWaitingReceiver) {
    auto opened = X11RecordKeyTapFactory().open();
    ASSERT_TRUE(opened.has_value()) << opened.error().text.toStdString();
    std::shared_ptr<KeyTap> tap = std::move(*opened);
    auto waiting = std::async(std::launch::async, [tap] { return tap->receive(60s); });
    QThread::msleep(100);
    tap->close();
    ASSERT_EQ(waiting.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(waiting.get(), KeyTapReceive(KeyTapClosed{}));
}

TEST_F(X11Scanner, ScanTypedIntoAnotherClientArrivesInOrderAndReachesThatClientUnchanged) {
    QProcess till;
    till.start(QStringLiteral(REVODIVI_X11_KEY_SINK), {});
    ASSERT_TRUE(till.waitForStarted(10000));
    ASSERT_TRUE(till.waitForReadyRead(20000));
    ASSERT_EQ(till.readLine().trimmed(), QByteArray("ready"));

    ASSERT_EQ(listener().startScannerListener(), kScannerReady);
    ASSERT_TRUE(xdotool({"type", "--delay", "5", "VT-123456"}));
    ASSERT_TRUE(xdotool({"key", "Return"}));

    const QStringList expected{"V", "T", "-", "1", "2", "3", "4", "5", "6", "Enter"};
    EXPECT_TRUE(EventLog::waitUntil([&] { return log.keys.size() >= expected.size(); }));
    EventLog::settle();
    EXPECT_EQ(log.keys, expected);

    if (till.state() != QProcess::NotRunning) {
        ASSERT_TRUE(till.waitForFinished(20000));
    }
    EXPECT_EQ(till.exitCode(), 0);
    EXPECT_EQ(till.readAllStandardOutput().trimmed(), QByteArray("VT-123456"));
}

TEST_F(X11Scanner, ShiftAGivesAOnce) {
    ASSERT_EQ(listener().startScannerListener(), kScannerReady);
    ASSERT_TRUE(xdotool({"key", "shift+a"}));
    EXPECT_TRUE(EventLog::waitUntil([&] { return !log.keys.isEmpty(); }));
    EventLog::settle();
    EXPECT_EQ(log.keys, QStringList{"A"});
}

TEST_F(X11Scanner, HeldKeyGivesOnePress) {
    ASSERT_EQ(listener().startScannerListener(), kScannerReady);
    // Longer than the server's auto-repeat delay, so a held key repeats.
    ASSERT_TRUE(xdotool({"keydown", "a", "sleep", "1.2", "keyup", "a"}));
    ASSERT_TRUE(xdotool({"key", "Tab"}));
    EXPECT_TRUE(EventLog::waitUntil([&] { return log.keys.contains("Tab"); }));
    EventLog::settle();
    EXPECT_EQ(log.keys, (QStringList{"A", "Tab"}));
}

TEST_F(X11Scanner, TwoStatusRequestsWhileRunningAnnounceAtMostOnce) {
    CommandTable table;
    addScannerCommands(table, state, events);
    const auto status = [&table] {
        return QCoro::waitFor(std::get<TaskHandler>(table.find("get_scanner_status")->handler)(
            CommandArguments(Json::object())));
    };
    EXPECT_EQ(status().value(), Json("ready"));
    EXPECT_EQ(status().value(), Json("ready"));
    EventLog::settle();
    EXPECT_EQ(log.statuses, QStringList{"ready"});
}

// An X server of the test's own, so it can be stopped under the listener.
class PrivateXServer {
public:
    PrivateXServer() {
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"),
                        QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                        QStringLiteral("+extension"), QStringLiteral("RECORD")});
        if (m_server.waitForStarted(10000) && m_server.waitForReadyRead(10000))
            m_display = QStringLiteral(":") + QString::fromLatin1(m_server.readLine().trimmed());
    }
    ~PrivateXServer() { stop(); }
    [[nodiscard]] std::string display() const { return m_display.toStdString(); }
    void stop() {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.kill();
        (void)m_server.waitForFinished(10000);
    }

private:
    QProcess m_server;
    QString m_display;
};

TEST(X11ServerLoss, ListenerEndsUnavailableAndTheProcessCarriesOn) {
    PrivateXServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    core::RevodiviState state;
    EventBridge events;
    EventLog log(events);
    ScannerListener listener(state, events,
                             std::make_shared<X11RecordKeyTapFactory>(server.display()),
                             std::make_shared<X11PermissionProbe>());
    ASSERT_EQ(listener.startScannerListener(), kScannerReady);

    server.stop();
    EXPECT_TRUE(EventLog::waitUntil([&] {
        return log.statuses == QStringList{"ready", "unavailable"};
    }));
    EXPECT_FALSE(state.scannerRunning.load().value_or(true));
    // The next request tries afresh and finds no display.
    EXPECT_EQ(listener.startScannerListener(), kScannerUnavailable);
}

// Run by with-xvfb.sh --without-record.
TEST(X11WithoutRecord, OpenIsUnavailableAndSoIsTheStatus) {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X display; run through with-xvfb.sh --without-record";
    const auto opened = X11RecordKeyTapFactory().open();
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().kind, KeyTapOpenError::Kind::Unavailable);

    core::RevodiviState state;
    EventBridge events;
    ScannerListener listener(state, events, std::make_shared<X11RecordKeyTapFactory>(),
                             std::make_shared<X11PermissionProbe>());
    EXPECT_EQ(listener.startScannerListener(), kScannerUnavailable);
}

} // namespace
} // namespace revodivi::host
