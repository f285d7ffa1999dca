#pragma once

#include "core/scheduler.h"

#include <QElapsedTimer>
#include <QObject>

#include <map>

class QTimer;

namespace revodivi::core {

/// Scheduler over QTimer and the system clocks, on the thread that owns it.
class QtScheduler final : public QObject, public Scheduler {
public:
    explicit QtScheduler(QObject* parent = nullptr);

    TimerId schedule(std::chrono::milliseconds delay, std::function<void()> callback) override;
    void cancel(TimerId id) override;
    [[nodiscard]] std::chrono::milliseconds monotonicNow() const override;
    [[nodiscard]] std::chrono::system_clock::time_point wallNow() const override;

private:
    QElapsedTimer m_monotonic;
    TimerId m_nextId = 1;
    std::map<TimerId, QTimer*> m_timers;
};

} // namespace revodivi::core
