#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace revodivi::core {

/// Timers and clocks behind one interface, so every loop, debounce, back-off
/// and gap of the terminal is tested by moving a fake clock instead of
/// waiting.
class Scheduler {
public:
    using TimerId = std::uint64_t;

    virtual ~Scheduler() = default;

    /// Runs `callback` once after `delay` on the caller's thread.
    virtual TimerId schedule(std::chrono::milliseconds delay, std::function<void()> callback) = 0;
    /// Cancels a timer that has not fired; unknown or spent ids are ignored.
    virtual void cancel(TimerId id) = 0;

    /// Milliseconds on a clock that never goes back (for gaps and time-outs).
    [[nodiscard]] virtual std::chrono::milliseconds monotonicNow() const = 0;
    /// The UTC wall clock (for what is written into records).
    [[nodiscard]] virtual std::chrono::system_clock::time_point wallNow() const = 0;
};

} // namespace revodivi::core
