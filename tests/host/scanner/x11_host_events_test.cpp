#include "host/commands/bridge_host_events.h"
#include "host/scanner/linux/x11_record_key_tap.h"
#include "host/scanner/scanner_listener.h"
#include "host/scanner/scanner_status.h"
#include "tests/host/scanner/xtest_keyboard.h"
#include "tests/support/fakes/event_log.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QThread>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace revodivi::host {
namespace {

using revodivi::testing::EventLog;
using testing::XTestKeyboard;

/// What one subscription received and on which threads; filled on the
/// owner's thread, read on the test's.
class Received {
public:
    void add(const QString& payload) {
        const std::scoped_lock lock(m_mutex);
        m_payloads << payload;
        m_threads.insert(QThread::currentThread());
    }
    [[nodiscard]] QStringList payloads() const {
        const std::scoped_lock lock(m_mutex);
        return m_payloads;
    }
    [[nodiscard]] QSet<QThread*> threads() const {
        const std::scoped_lock lock(m_mutex);
        return m_threads;
    }

private:
    mutable std::mutex m_mutex;
    QStringList m_payloads;
    QSet<QThread*> m_threads;
};

/// A thread running its own event loop until it goes. Objects living on it
/// must be declared before it, so it stops before they are deleted.
class EventThread {
public:
    EventThread() { m_thread.start(); }
    ~EventThread() {
        m_thread.quit();
        m_thread.wait();
    }
    EventThread(const EventThread&) = delete;
    EventThread& operator=(const EventThread&) = delete;

    [[nodiscard]] QThread* thread() { return &m_thread; }

private:
    QThread m_thread;
};

// The real key tap and listener, heard through the terminal's event seam
// over the host's bridge. Runs under tests/support/with-xvfb.sh.
class X11HostEvents : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X display; run through with-xvfb.sh";
        ASSERT_TRUE(m_keyboard.connected());
    }

    void subscribe(const char* name, QObject* owner, Received& into) {
        m_seam.subscribe(QString::fromLatin1(name), owner,
                         [&into](const QString& payload) { into.add(payload); });
    }

    void type(const std::vector<std::string>& keysyms) {
        for (const std::string& keysym : keysyms)
            m_keyboard.tap(keysym);
    }

    core::RevodiviState m_state;
    EventBridge m_events;
    // Connected straight to the bridge: every event the host emitted, the
    // measure of what a subscriber should have had by now.
    EventLog m_emitted{m_events};
    BridgeHostEvents m_seam{m_events};
    XTestKeyboard m_keyboard;
    // Last, so its thread stops before the bridge goes.
    ScannerListener m_listener{m_state, m_events, std::make_shared<X11RecordKeyTapFactory>(),
                               std::make_shared<X11PermissionProbe>()};
};

TEST_F(X11HostEvents, TypedKeysReachSubscribersInOrderOnTheirThreadsUntilTheOwnerGoes) {
    QThread* const interfaceThread = QThread::currentThread();
    Received keys;
    Received statuses;
    Received otherKeys;
    auto owner = std::make_unique<QObject>();
    subscribe(kScannerKeyEvent, owner.get(), keys);
    subscribe(kScannerStatusEvent, owner.get(), statuses);
    // An owner on a thread of its own is served there, not on the bridge's.
    auto otherOwner = std::make_unique<QObject>();
    EventThread otherThread;
    otherOwner->moveToThread(otherThread.thread());
    subscribe(kScannerKeyEvent, otherOwner.get(), otherKeys);

    ASSERT_EQ(m_listener.startScannerListener(), kScannerReady);
    type({"4", "0", "1", "2", "v", "minus", "KP_7", "Return"});

    const QStringList expected{"4", "0", "1", "2", "V", "-", "7", "Enter"};
    ASSERT_TRUE(EventLog::waitUntil([&] { return m_emitted.keys.size() >= expected.size(); }));
    // The bridge hands each event to the receivers on its own thread in one go.
    EXPECT_EQ(keys.payloads(), expected);
    EXPECT_EQ(keys.threads(), QSet<QThread*>{interfaceThread});
    EXPECT_EQ(statuses.payloads(), QStringList{"ready"});
    ASSERT_TRUE(
        EventLog::waitUntil([&] { return otherKeys.payloads().size() >= expected.size(); }));
    EXPECT_EQ(otherKeys.payloads(), expected);
    EXPECT_EQ(otherKeys.threads(), QSet<QThread*>{otherThread.thread()});

    owner.reset();
    type({"9", "Tab"});
    ASSERT_TRUE(EventLog::waitUntil([&] { return m_emitted.keys.endsWith("Tab"); }));
    EXPECT_EQ(keys.payloads(), expected);
    EXPECT_EQ(statuses.payloads(), QStringList{"ready"});
    ASSERT_TRUE(EventLog::waitUntil([&] { return otherKeys.payloads().endsWith("Tab"); }));
    EXPECT_EQ(otherKeys.payloads(), expected + QStringList({"9", "Tab"}));
}

} // namespace
} // namespace revodivi::host
