#include "terminal/updates/update_controller.h"

#include "core/detached_task.h"
#include "core/scheduler.h"
#include "terminal/platform/reachability.h"
#include "terminal/platform/window_focus.h"
#include "terminal/updates/download_meter.h"

#include <QMetaObject>
#include <QPointer>

#include <memory>
#include <utility>

namespace revodivi::updates {

UpdateController::UpdateController(UpdateInputs inputs, QObject* parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_interval(m_inputs.scheduler) {}

UpdateController::~UpdateController() {
    if (m_unsubscribeReleases)
        m_unsubscribeReleases();
    // A flow still waiting on the updater finds the controller gone and stops;
    // the updater's temporary files go with the handle.
    (void)closeHeld();
}

void UpdateController::start() {
    if (!m_inputs.updater)
        return;
    launchCheck(false);
    m_interval.start(kCheckInterval, [this] { launchCheck(false); });
    connect(&m_inputs.focus, &platform::WindowFocus::focusGained, this,
            [this] { launchCheck(false); });
    connect(&m_inputs.reachability, &platform::Reachability::onlineChanged, this,
            [this](bool online) {
                if (online)
                    launchCheck(false);
            });
    if (m_inputs.subscribeReleases)
        m_unsubscribeReleases = m_inputs.subscribeReleases([this] { launchCheck(true); });
}

QCoro::Task<> UpdateController::checkForUpdate(bool forced) {
    // 1. Nothing without the updater, while a release is held or installing.
    if (!m_inputs.updater || m_held || m_installing)
        co_return;
    // 2. One check at a time; a forced request is remembered for afterwards.
    if (m_checking) {
        if (forced)
            m_forcedCheckWanted = true;
        co_return;
    }
    // 3. The gap counts from the previous start, so a slow check does not
    // stretch it.
    const auto now = m_inputs.scheduler.monotonicNow();
    if (!forced && m_lastCheckStart && now - *m_lastCheckStart < kMinimumCheckGap)
        co_return;
    // 4.
    m_lastCheckStart = now;
    m_checking = true;
    setState(UpdateState::checking());

    const QPointer<UpdateController> alive(this);
    UpdaterPort& updater = *m_inputs.updater;

    // 5.
    const auto found = co_await updater.check(kCheckTimeout);
    if (!alive)
        co_return;
    if (!found) {
        checkFailed(); // 8.
    } else if (!*found) {
        setState(UpdateState::current());
    } else {
        // 6.
        const QString version = (*found)->version;
        m_held = HeldUpdate{.release = (*found)->handle, .version = version};
        setState(UpdateState::downloading(version, std::nullopt));

        // 7.
        const UpdateHandle release = m_held->release;
        auto meter = std::make_shared<DownloadMeter>();
        UpdaterPort::Progress progress = [alive, meter, release,
                                          version](const DownloadProgressEvent& event) {
            meter->record(event);
            if (alive && event.kind != DownloadProgressEvent::Kind::Finished)
                alive->showProgress(release, version, meter->percent());
        };
        const auto downloaded =
            co_await updater.download(release, std::move(progress), kDownloadTimeout);
        if (!alive)
            co_return;
        if (!downloaded) {
            checkFailed(); // 8.
        } else {
            m_held->download = *downloaded;
            setState(UpdateState::ready(version));
        }
    }

    // 9. A forced request that met this check runs now, unless this check
    // found a release: the release notice it answered is already served.
    m_checking = false;
    if (std::exchange(m_forcedCheckWanted, false) && !m_held)
        launchCheck(true);
}

QCoro::Task<> UpdateController::installUpdate() {
    // 1. The gate is the register's answer now, not when the banner drew.
    if (!m_inputs.updater || !m_held || !m_held->download || m_installing || !canInstallNow())
        co_return;
    // 2.
    m_installing = true;
    const HeldUpdate held = *m_held;
    setState(UpdateState::installing(held.version));

    const QPointer<UpdateController> alive(this);
    UpdaterPort& updater = *m_inputs.updater;

    // 3. The open sale's draft must be on disk before the restart.
    if (m_inputs.beforeInstall) {
        const auto saved = co_await m_inputs.beforeInstall();
        if (!alive)
            co_return;
        if (!saved) {
            installFailed(); // 7.
            co_return;
        }
    }

    // 4. The release may have been withdrawn or replaced since the download.
    const auto again = co_await updater.check(kCheckTimeout);
    if (!alive)
        co_return;
    if (!again) {
        installFailed(); // 7.
        co_return;
    }
    const std::optional<FoundRelease>& found = *again;

    // 5.
    if (!found || found->version != held.version) {
        if (found && !updater.close(found->handle)) {
            installFailed(); // 7.
            co_return;
        }
        if (!closeHeld()) {
            installFailed(); // 7.
            co_return;
        }
        setState(UpdateState::current());
        m_installing = false; // 8.
        // A replacement is fetched once this install has ended: queued, since
        // checks do nothing while an install runs.
        if (found)
            QMetaObject::invokeMethod(
                this, [this] { launchCheck(true); }, Qt::QueuedConnection);
        co_return;
    }

    // 6.
    if (!updater.close(found->handle)) {
        installFailed(); // 7.
        co_return;
    }
    // The re-check can take seconds, and a sale opened meanwhile must not be
    // cut off by the restart: the release waits, ready, for the gate again.
    if (!canInstallNow()) {
        setState(UpdateState::ready(held.version));
        m_installing = false; // 8.
        co_return;
    }
    const auto installed = co_await updater.install(held.release, *held.download);
    if (!alive)
        co_return;
    if (!installed) {
        installFailed(); // 7.
        co_return;
    }
    const auto restarted = co_await updater.restart();
    if (!alive)
        co_return;
    if (!restarted) {
        installFailed(); // 7.
        co_return;
    }
    m_installing = false; // 8.
}

void UpdateController::setState(UpdateState state) {
    if (state == m_state)
        return;
    m_state = std::move(state);
    emit stateChanged(m_state);
}

void UpdateController::showProgress(UpdateHandle release, const QString& version,
                                    std::optional<int> percent) {
    // The updater may still report after the download answered, or after
    // the controller let the release go.
    if (!m_checking || !m_held || m_held->release != release || m_held->download)
        return;
    setState(UpdateState::downloading(version, percent));
}

bool UpdateController::canInstallNow() const {
    return m_inputs.canInstall && m_inputs.canInstall();
}

bool UpdateController::closeHeld() {
    if (!m_held)
        return true;
    const UpdateHandle release = m_held->release;
    m_held.reset();
    return m_inputs.updater->close(release).has_value();
}

void UpdateController::checkFailed() {
    (void)closeHeld(); // a failed close changes nothing for the cashier
    setState(UpdateState::error());
}

void UpdateController::installFailed() {
    (void)closeHeld(); // a failed close changes nothing for the cashier
    setState(UpdateState::error());
    m_installing = false; // 8.
}

void UpdateController::launchCheck(bool forced) {
    core::launchDetached(checkForUpdate(forced));
}

} // namespace revodivi::updates
