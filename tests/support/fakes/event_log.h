#pragma once

#include "host/commands/event_bridge.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTest>

#include <chrono>
#include <functional>

namespace revodivi::testing {

/// Collects the host events that reach the GUI thread, split by name.
class EventLog {
public:
    explicit EventLog(host::EventBridge& events) {
        QObject::connect(&events, &host::EventBridge::eventEmitted, &m_context,
                         [this](const QString& name, const QString& payload) {
                             if (name == QLatin1String(host::kScannerKeyEvent))
                                 keys << payload;
                             else if (name == QLatin1String(host::kScannerStatusEvent))
                                 statuses << payload;
                         });
    }

    QStringList keys;
    QStringList statuses;

    /// Runs the event loop until `done` holds; generous, the machine is busy.
    static bool waitUntil(const std::function<bool()>& done,
                          std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        return QTest::qWaitFor(done, static_cast<int>(limit.count()));
    }
    /// Lets events already on their way arrive, to check that none came.
    static void settle(std::chrono::milliseconds period = std::chrono::milliseconds(300)) {
        QTest::qWait(static_cast<int>(period.count()));
    }

private:
    QObject m_context;
};

} // namespace revodivi::testing
