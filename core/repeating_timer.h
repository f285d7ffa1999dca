#pragma once

#include "core/scheduler.h"

#include <optional>

namespace revodivi::core {

/// A periodic timer on a Scheduler: runs its callback every `period` until
/// stopped or destroyed. Restarting drops the pending tick.
class RepeatingTimer {
public:
    explicit RepeatingTimer(Scheduler& scheduler)
        : m_scheduler(scheduler) {}
    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;
    ~RepeatingTimer() { stop(); }

    void start(std::chrono::milliseconds period, std::function<void()> callback) {
        stop();
        m_period = period;
        m_callback = std::move(callback);
        arm();
    }

    void stop() {
        if (m_pending)
            m_scheduler.cancel(*m_pending);
        m_pending.reset();
    }

    [[nodiscard]] bool isActive() const { return m_pending.has_value(); }

private:
    void arm() {
        m_pending = m_scheduler.schedule(m_period, [this] {
            m_pending.reset();
            arm(); // before the callback, which may stop or restart the timer
            const auto callback = m_callback;
            callback();
        });
    }

    Scheduler& m_scheduler;
    std::chrono::milliseconds m_period{0};
    std::function<void()> m_callback;
    std::optional<Scheduler::TimerId> m_pending;
};

} // namespace revodivi::core
