#pragma once

#include "terminal/updates/update_controller.h"
#include "tests/support/fakes/fake_platform.h"
#include "tests/support/fakes/fake_scheduler.h"
#include "tests/support/fakes/fake_updater.h"

#include <QCoreApplication>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace revodivi::updates {

inline void PrintTo(const UpdateState& state, std::ostream* out) {
    static constexpr const char* kKinds[] = {"idle",  "checking",   "current", "downloading",
                                             "ready", "installing", "error"};
    *out << kKinds[static_cast<int>(state.kind)];
    if (!state.version.isEmpty())
        *out << ' ' << state.version.toStdString();
    if (state.percent)
        *out << ' ' << *state.percent << '%';
}

} // namespace revodivi::updates

namespace revodivi::updates::testing {

using revodivi::testing::FakeReachability;
using revodivi::testing::FakeScheduler;
using revodivi::testing::FakeUpdater;
using revodivi::testing::FakeWindowFocus;

/// Runs what the event loop has queued until nothing is left.
inline void settle() {
    for (int round = 0; round < 20; ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

/// Starts a flow and lets it run on its own, as a button would.
inline void launch(QCoro::Task<>&& task) {
    QCoro::Task<> detached = std::move(task);
}

/// What can ask the controller for a check.
enum class Trigger { Focus, BackOnline, WentOffline, ReleaseNotice, HeaderButton, Retry };

inline const char* triggerName(Trigger trigger) {
    switch (trigger) {
    case Trigger::Focus:
        return "focus";
    case Trigger::BackOnline:
        return "back online";
    case Trigger::WentOffline:
        return "went offline";
    case Trigger::ReleaseNotice:
        return "release notice";
    case Trigger::HeaderButton:
        return "header button";
    case Trigger::Retry:
        return "retry";
    }
    return "?";
}

/// The controller on a fake updater, clock, network, window and release
/// channel. The register's draft save writes "saveDraft" into the updater's
/// log, so the order of the whole install can be read in one list.
class UpdateHarness {
public:
    FakeScheduler scheduler;
    FakeReachability reachability{true};
    FakeWindowFocus focus;
    FakeUpdater updater;

    /// The handler the controller subscribed to the release channel.
    std::function<void()> releaseHandler;
    int subscribes = 0;
    int unsubscribes = 0;

    /// The register's gate and draft save.
    bool installAllowed = true;
    std::optional<std::string> saveFailure;

    std::unique_ptr<UpdateController> controller;

    void start(bool withUpdater = true) {
        controller = std::make_unique<UpdateController>(UpdateInputs{
            .updater = withUpdater ? &updater : nullptr,
            .scheduler = scheduler,
            .reachability = reachability,
            .focus = focus,
            .subscribeReleases =
                [this](std::function<void()> handler) { return subscribe(handler); },
            .canInstall = [this] { return installAllowed; },
            .beforeInstall = [this] { return saveDraft(); },
        });
        controller->start();
        settle();
    }

    [[nodiscard]] const UpdateState& state() const { return controller->state(); }
    [[nodiscard]] int checks() const { return updater.calls("check"); }

    void fire(Trigger trigger) {
        switch (trigger) {
        case Trigger::Focus:
            focus.gain();
            break;
        case Trigger::BackOnline:
            reachability.setOnline(false);
            reachability.setOnline(true);
            break;
        case Trigger::WentOffline:
            reachability.setOnline(false);
            break;
        case Trigger::ReleaseNotice:
            if (releaseHandler)
                releaseHandler();
            break;
        case Trigger::HeaderButton:
            launch(controller->checkForUpdate(true));
            break;
        case Trigger::Retry:
            launch(controller->checkForUpdate(false));
            break;
        }
        settle();
    }

    void install() {
        launch(controller->installUpdate());
        settle();
    }

    /// The updater's log from the first entry that follows `after`.
    [[nodiscard]] std::vector<std::string> logAfter(const std::string& after) const {
        const auto it = std::find(updater.log.begin(), updater.log.end(), after);
        if (it == updater.log.end())
            return {};
        return {it + 1, updater.log.end()};
    }

private:
    std::function<void()> subscribe(std::function<void()> handler) {
        ++subscribes;
        releaseHandler = std::move(handler);
        return [this] {
            ++unsubscribes;
            releaseHandler = nullptr;
        };
    }

    QCoro::Task<std::expected<void, std::string>> saveDraft() {
        updater.log.push_back("saveDraft");
        if (saveFailure)
            co_return std::unexpected(*saveFailure);
        co_return std::expected<void, std::string>();
    }
};

} // namespace revodivi::updates::testing
