#pragma once

#include "core/repeating_timer.h"
#include "terminal/updates/update_state.h"
#include "terminal/updates/updater_port.h"

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace revodivi::core {
class Scheduler;
}
namespace revodivi::platform {
class Reachability;
class WindowFocus;
} // namespace revodivi::platform

namespace revodivi::updates {

/// Everything the update controller reaches the world through. The seams
/// must outlive the controller.
struct UpdateInputs {
    /// Null when the terminal runs without the native host: the controller
    /// then never checks and listens to no broadcast.
    UpdaterPort* updater = nullptr;

    core::Scheduler& scheduler;
    platform::Reachability& reachability;
    platform::WindowFocus& focus;

    /// Subscribes a handler to the release channel (called after every join
    /// and for every release notice); answers the unsubscriber.
    std::function<std::function<void()>(std::function<void()>)> subscribeReleases;

    /// The register's gate, read at the moment the install is asked for.
    /// Unset: never install.
    std::function<bool()> canInstall;
    /// The register's draft save, run just before installing; a failure
    /// (the same text result as the register's stores) stops the install.
    /// Unset: nothing to run.
    std::function<QCoro::Task<std::expected<void, std::string>>()> beforeInstall;
};

/// Finds, downloads and installs new releases of the terminal without
/// disturbing a sale: checks on start, on a timer, on focus, when the
/// network comes back and on every release notice; installs and restarts
/// only when the cashier asks and the register has nothing open. Runs on the
/// interface thread.
class UpdateController : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kCheckInterval{300000};
    static constexpr std::chrono::milliseconds kMinimumCheckGap{30000};
    static constexpr std::chrono::milliseconds kCheckTimeout{10000};
    static constexpr std::chrono::milliseconds kDownloadTimeout{600000};

    explicit UpdateController(UpdateInputs inputs, QObject* parent = nullptr);
    /// Ends the interval, the listeners and the subscription, and releases a
    /// held update.
    ~UpdateController() override;

    UpdateController(const UpdateController&) = delete;
    UpdateController& operator=(const UpdateController&) = delete;

    [[nodiscard]] const UpdateState& state() const { return m_state; }

    /// Runs the first check and starts the triggers. Call once, after the
    /// views are connected. Does nothing without the updater.
    void start();

    /// A forced check skips the gap between checks, and one that meets a
    /// running check runs right after it. Completes when this request is
    /// settled (a remembered forced check runs on its own).
    QCoro::Task<> checkForUpdate(bool forced = false);

    /// Installs the downloaded release and restarts, when the register
    /// allows it now.
    QCoro::Task<> installUpdate();

signals:
    void stateChanged(const revodivi::updates::UpdateState& state);

private:
    /// The release a check found and, once downloaded, its verified bytes.
    struct HeldUpdate {
        UpdateHandle release = 0;
        QString version;
        std::optional<UpdateHandle> download;
    };

    void setState(UpdateState state);
    void showProgress(UpdateHandle release, const QString& version, std::optional<int> percent);
    [[nodiscard]] bool canInstallNow() const;
    /// Releases the held update, if any; answers whether the updater agreed.
    bool closeHeld();
    void checkFailed();
    void installFailed();
    void launchCheck(bool forced);

    UpdateInputs m_inputs;
    UpdateState m_state;

    std::optional<HeldUpdate> m_held;
    bool m_checking = false;
    bool m_installing = false;
    bool m_forcedCheckWanted = false;
    /// Monotonic, so a wall clock set back cannot hold checks off.
    std::optional<std::chrono::milliseconds> m_lastCheckStart;

    core::RepeatingTimer m_interval;
    std::function<void()> m_unsubscribeReleases;
};

} // namespace revodivi::updates
