#include "core/qt_scheduler.h"

#include <QTimer>

namespace revodivi::core {

QtScheduler::QtScheduler(QObject* parent)
    : QObject(parent) {
    m_monotonic.start();
}

Scheduler::TimerId QtScheduler::schedule(std::chrono::milliseconds delay,
                                         std::function<void()> callback) {
    const TimerId id = m_nextId++;
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, [this, id, callback = std::move(callback)] {
        cancel(id);
        callback();
    });
    m_timers.emplace(id, timer);
    timer->start(delay);
    return id;
}

void QtScheduler::cancel(TimerId id) {
    const auto found = m_timers.find(id);
    if (found == m_timers.end())
        return;
    found->second->stop();
    found->second->deleteLater();
    m_timers.erase(found);
}

std::chrono::milliseconds QtScheduler::monotonicNow() const {
    return std::chrono::milliseconds(m_monotonic.elapsed());
}

std::chrono::system_clock::time_point QtScheduler::wallNow() const {
    return std::chrono::system_clock::now();
}

} // namespace revodivi::core
