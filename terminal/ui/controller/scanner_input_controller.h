#pragma once

#include "core/scheduler.h"
#include "terminal/domain/scan_buffer.h"
#include "terminal/ui/controller/register_state.h"
#include "terminal/ui/controller/scanner_status_poller.h"

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace revodivi::platform {
class WindowFocus;
class WindowKeys;
} // namespace revodivi::platform
namespace revodivi::state {
class HostBridge;
class HostEvents;
} // namespace revodivi::state

namespace revodivi::ui {

/// Turns keystrokes into scanned codes and keeps the scanner status current.
/// Keys come from the window itself and, while another program is in front,
/// from the host's listener; one routine judges both, so no key counts twice
/// and typing into a field never forms a scan.
class ScannerInputController : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        /// Judges a completed code against the register as it is now.
        std::function<void(std::string code)> dispatch;
        std::function<void(ScannerStatus)> applyStatus;
        std::function<ScannerStatus()> status;
    };

    struct Sources {
        /// Both null without the native host.
        state::HostBridge* host = nullptr;
        state::HostEvents* events = nullptr;
        platform::WindowKeys& keys;
        platform::WindowFocus& focus;
        core::Scheduler& scheduler;
    };

    ScannerInputController(Sources sources, Hooks hooks, QObject* parent = nullptr);
    ~ScannerInputController() override;

    ScannerInputController(const ScannerInputController&) = delete;
    ScannerInputController& operator=(const ScannerInputController&) = delete;

    /// Subscribes to the keys and events and polls the status once.
    void start();
    /// Stops for good: no key, event or poll is handled afterwards.
    void stop();

    /// Feeds one key received at `at` on the monotonic clock.
    void handleKey(const QString& key, std::chrono::milliseconds at);

private:
    void poll();
    [[nodiscard]] QCoro::Task<> pollOnce(std::shared_ptr<bool> alive);
    void scheduleNextPoll();

    Sources m_sources;
    Hooks m_hooks;
    std::optional<ScannerStatusPoller> m_poller;
    domain::ScanBuffer m_buffer;
    struct Emitted {
        std::string code;
        std::chrono::milliseconds at;
    };
    std::optional<Emitted> m_lastEmitted;
    std::optional<core::Scheduler::TimerId> m_pollTimer;
    /// Ends the host event subscriptions when deleted.
    std::unique_ptr<QObject> m_subscriptions;
    bool m_stopped = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace revodivi::ui
