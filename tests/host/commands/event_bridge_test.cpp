#include "host/commands/event_bridge.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <thread>

namespace revodivi::host {
namespace {

TEST(EventBridge, DeliversEventsFromAnyThreadOnTheBridgeThreadInOrder) {
    EventBridge bridge;
    std::vector<std::pair<QString, QThread*>> received;
    QObject::connect(&bridge, &EventBridge::eventEmitted, &bridge,
                     [&received](const QString& name, const QString& payload) {
                         received.emplace_back(name + QLatin1Char('=') + payload,
                                               QThread::currentThread());
                     });
    QObject secondListener;
    QSignalSpy spy(&bridge, &EventBridge::eventEmitted);

    std::thread emitter([&bridge] {
        for (const char* key : {"V", "T", "-", "1", "Enter"})
            bridge.emitEvent(QLatin1String(kScannerKeyEvent), QLatin1String(key));
    });
    emitter.join();
    bridge.emitEvent(QLatin1String(kScannerStatusEvent), QStringLiteral("ready"));
    EXPECT_TRUE(received.empty()) << "never delivered inside the emitter's call";

    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 6; }, 5000));
    EXPECT_EQ(spy.count(), 6) << "every listener receives every event";
    const std::vector<QString> expected{"scanner-key=V",     "scanner-key=T",
                                        "scanner-key=-",     "scanner-key=1",
                                        "scanner-key=Enter", "scanner-status=ready"};
    for (std::size_t index = 0; index < expected.size(); ++index) {
        EXPECT_EQ(received[index].first, expected[index]);
        EXPECT_EQ(received[index].second, bridge.thread());
    }
}

} // namespace
} // namespace revodivi::host
