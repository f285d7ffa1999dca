#pragma once

#include <queue>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace revodivi::bench {

using Clock = std::chrono::steady_clock;

/// Something with a descriptor the loop watches.
class Pollable {
public:
    virtual ~Pollable() = default;
    /// Called with the epoll events that fired for its descriptor.
    virtual void onEvents(std::uint32_t events) = 0;
};

/// One thread's epoll loop with one-shot timers. Every connection of the
/// load runs on it, so nothing here is shared between threads.
class EventLoop {
public:
    EventLoop();
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    void watch(int fd, std::uint32_t events, Pollable* owner);
    void change(int fd, std::uint32_t events, Pollable* owner);
    /// Forgets the descriptor; the caller closes it.
    void forget(int fd);
    /// Forgets and closes `fd` when it is open, and marks it closed (-1).
    void release(int& fd);
    /// Runs the task on the loop once `delay` has passed.
    void after(Clock::duration delay, std::function<void()> task);
    /// Turns the loop until `done` answers true (asked after every turn) or
    /// `deadline` passes; false when the deadline came first.
    bool runUntil(const std::function<bool()>& done, Clock::time_point deadline);

private:
    struct Timer {
        Clock::time_point at;
        std::uint64_t order;
        std::function<void()> task;
        bool operator>(const Timer& other) const {
            return at != other.at ? at > other.at : order > other.order;
        }
    };

    void runDueTimers();

    int m_epoll = -1;
    std::uint64_t m_timerCount = 0;
    std::priority_queue<Timer, std::vector<Timer>, std::greater<>> m_timers;
};

} // namespace revodivi::bench
