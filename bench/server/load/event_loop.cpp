#include "event_loop.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace revodivi::bench {

EventLoop::EventLoop()
    : m_epoll(::epoll_create1(EPOLL_CLOEXEC)) {
    if (m_epoll < 0) {
        throw std::runtime_error("epoll_create1 failed");
    }
}

EventLoop::~EventLoop() {
    ::close(m_epoll);
}

void EventLoop::watch(int fd, std::uint32_t events, Pollable* owner) {
    epoll_event event{};
    event.events = events;
    event.data.ptr = owner;
    ::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event);
}

void EventLoop::change(int fd, std::uint32_t events, Pollable* owner) {
    epoll_event event{};
    event.events = events;
    event.data.ptr = owner;
    ::epoll_ctl(m_epoll, EPOLL_CTL_MOD, fd, &event);
}

void EventLoop::forget(int fd) {
    ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
}

void EventLoop::release(int& fd) {
    if (fd < 0)
        return;
    forget(fd);
    ::close(fd);
    fd = -1;
}

void EventLoop::after(Clock::duration delay, std::function<void()> task) {
    m_timers.push(Timer{Clock::now() + delay, m_timerCount++, std::move(task)});
}

void EventLoop::runDueTimers() {
    const auto now = Clock::now();
    while (!m_timers.empty() && m_timers.top().at <= now) {
        // The task may add timers of its own: take it off the heap first.
        auto task = std::move(const_cast<Timer&>(m_timers.top()).task);
        m_timers.pop();
        task();
    }
}

bool EventLoop::runUntil(const std::function<bool()>& done, Clock::time_point deadline) {
    constexpr int kBatch = 256;
    epoll_event events[kBatch];
    while (!done()) {
        const auto now = Clock::now();
        if (now >= deadline) {
            return false;
        }
        auto wake = deadline;
        if (!m_timers.empty()) {
            wake = std::min(wake, m_timers.top().at);
        }
        // A timer already due must not turn into epoll's "wait for ever".
        const auto waitMs = std::max<std::int64_t>(
            0, std::chrono::ceil<std::chrono::milliseconds>(wake - now).count());
        const int ready = ::epoll_wait(m_epoll, events, kBatch, static_cast<int>(waitMs));
        for (int i = 0; i < ready; ++i) {
            static_cast<Pollable*>(events[i].data.ptr)->onEvents(events[i].events);
        }
        runDueTimers();
    }
    return true;
}

} // namespace revodivi::bench
