#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace revodivi::backend {

/// One-shot timers behind an interface, so the release channel's back-off
/// and heartbeat rules are tested by moving a fake clock instead of waiting.
class Scheduler {
public:
    using TimerId = std::uint64_t;

    virtual ~Scheduler() = default;

    /// Runs `callback` once after `delay` on the caller's thread.
    virtual TimerId schedule(std::chrono::milliseconds delay, std::function<void()> callback) = 0;
    /// Cancels a timer that has not fired; unknown or spent ids are ignored.
    virtual void cancel(TimerId id) = 0;
};

} // namespace revodivi::backend
