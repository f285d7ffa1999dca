#pragma once

#include "revodivi/backend/scheduler.h"

#include <QObject>

#include <map>

class QTimer;

namespace revodivi::backend {

/// Scheduler over QTimer, on the thread that owns it.
class QtScheduler final : public QObject, public Scheduler {
public:
    using QObject::QObject;

    TimerId schedule(std::chrono::milliseconds delay, std::function<void()> callback) override;
    void cancel(TimerId id) override;

private:
    TimerId m_nextId = 1;
    std::map<TimerId, QTimer*> m_timers;
};

} // namespace revodivi::backend
