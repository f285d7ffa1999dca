#pragma once

#include "core/scheduler.h"

#include <map>
#include <vector>

namespace revodivi::testing {

/// A scheduler on a clock that only moves when the test says so. The wall
/// clock starts at a fixed instant and moves with the monotonic one.
class FakeScheduler final : public core::Scheduler {
public:
    static constexpr std::chrono::sys_seconds kWallStart{std::chrono::seconds(1'790'000'000)};

    [[nodiscard]] std::chrono::milliseconds monotonicNow() const override { return m_now; }
    [[nodiscard]] std::chrono::system_clock::time_point wallNow() const override {
        return kWallStart + m_now;
    }

    TimerId schedule(std::chrono::milliseconds delay, std::function<void()> callback) override {
        const TimerId id = m_nextId++;
        m_timers.emplace(id, Timer{m_now + delay, delay, std::move(callback)});
        return id;
    }

    void cancel(TimerId id) override { m_timers.erase(id); }

    /// Moves the clock forward, firing due timers in order of their due time.
    void advance(std::chrono::milliseconds step) {
        const auto target = m_now + step;
        while (true) {
            auto next = m_timers.end();
            for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
                if (it->second.due <= target &&
                    (next == m_timers.end() || it->second.due < next->second.due))
                    next = it;
            if (next == m_timers.end())
                break;
            m_now = next->second.due;
            auto callback = std::move(next->second.callback);
            m_timers.erase(next);
            callback();
        }
        m_now = target;
    }

    /// The delays with which the pending timers were scheduled.
    [[nodiscard]] std::vector<std::chrono::milliseconds> pendingDelays() const {
        std::vector<std::chrono::milliseconds> delays;
        for (const auto& [id, timer] : m_timers)
            delays.push_back(timer.delay);
        return delays;
    }

private:
    struct Timer {
        std::chrono::milliseconds due;
        std::chrono::milliseconds delay;
        std::function<void()> callback;
    };
    std::chrono::milliseconds m_now{0};
    TimerId m_nextId = 1;
    std::map<TimerId, Timer> m_timers;
};

} // namespace revodivi::testing
