#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

struct _XDisplay;

namespace revodivi::host::bench {

/// Types keys through XTest on a connection of its own, the way a scanner's
/// burst reaches the X server. Kept apart from Qt headers (X11 macros).
class XTestBurst {
public:
    XTestBurst();
    ~XTestBurst();
    XTestBurst(const XTestBurst&) = delete;
    XTestBurst& operator=(const XTestBurst&) = delete;

    [[nodiscard]] bool connected() const { return m_display != nullptr; }

    /// Presses and releases each key (X keysym names) `spacing` apart and
    /// answers when each press was handed to the server.
    [[nodiscard]] std::vector<std::chrono::steady_clock::time_point>
    type(const std::vector<std::string>& keysyms, std::chrono::microseconds spacing);

private:
    _XDisplay* m_display;
};

/// Stands for the merchant's till: a window of another X connection that
/// holds the keyboard focus and takes every key it is sent, as the focused
/// program does while the terminal listens in the background.
class FocusedTill {
public:
    FocusedTill();
    ~FocusedTill();
    FocusedTill(const FocusedTill&) = delete;
    FocusedTill& operator=(const FocusedTill&) = delete;

    [[nodiscard]] bool focused() const { return m_focused; }
    [[nodiscard]] long keysReceived() const { return m_keys; }

private:
    void drain();

    _XDisplay* m_display;
    bool m_focused = false;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_keys{0};
    std::thread m_thread;
};

} // namespace revodivi::host::bench
