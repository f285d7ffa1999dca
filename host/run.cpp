#include "host/run.h"

#include "host/commands/command_bridge.h"
#include "host/commands/host_commands.h"
#include "host/commands/storage_task.h"
#include "host/startup/app_settings.h"
#include "host/startup/first_frame_report.h"
#include "host/startup/instance_startup.h"
#include "host/startup/restart.h"
#include "host/terminal_composition.h"
#include "host/updates/update_config.h"
#include "host/updates/updater.h"
#include "host/window/qt_window_shell.h"
#include "host/window/terminal_window.h"
#include "host/window/window_commands.h"
#include "revodivi/build_settings.h"
#include "terminal/ui/look/application_look.h"
#include "terminal/ui/look/fonts.h"
#include "terminal/ui/views/register_view.h"

#include <QApplication>
#include <QPointer>

#include <cstdio>
#include <memory>

namespace revodivi::host {

namespace {

constexpr int kWorkerDrainMs = 10000;

int failStartup(const QString& cause) {
    std::fprintf(stderr, "failed to run VELTO Revodivi: %s\n", cause.toLocal8Bit().constData());
    return 1;
}

/// The update channel of this build, or none when the build has no update
/// endpoint. An endpoint that is configured but not acceptable (plain HTTP
/// outside loopback development builds) ends start-up.
std::expected<std::unique_ptr<Updater>, QString> createUpdater(const AppSettings& settings) {
    if (settings.updateEndpoint.isEmpty())
        return std::unique_ptr<Updater>();
    return Updater::create(makeUpdaterConfig(settings.updateEndpoint, settings.releasePublicKey,
                                             settings.packageKind));
}

} // namespace

int run(int argc, char** argv) {
    core::RevodiviState state;

    // Qt takes its own options out of argv; a restart passes on what we were given.
    QStringList originalArguments;
    for (int index = 1; index < argc; ++index)
        originalArguments << QString::fromLocal8Bit(argv[index]);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kProductName));
    QApplication::setApplicationVersion(QString::fromLatin1(build::kVersion));
    QApplication::setOrganizationDomain(QStringLiteral("velto.com"));

    const AppSettings settings = loadAppSettings();
    auto updater = createUpdater(settings);
    if (!updater)
        return failStartup(updater.error());

    auto claimed = claimInstance();
    if (!claimed)
        return failStartup(claimed.error());
    if (!*claimed)
        return 0; // Another instance runs; leave it undisturbed.
    OwnInstance instance = std::move(**claimed);

    TerminalWindow window;
    QtWindowShell shell(window);
    EventBridge events;
    const HostContext context{.state = state,
                              .events = events,
                              .appDataDir = instance.appDataDir,
                              .window = &shell,
                              .restart = [&instance, originalArguments] {
                                  return restartApplication(instance, originalArguments);
                              }};
    const CommandBridge bridge(buildHostCommands(context));

    (void)ui::look::applyApplicationLook(ui::look::Script::Latin);
    window.winId(); // the focus seam follows the native window from the start
    // The composition's focus and key seams watch the native window, so it
    // comes after the window and goes before it. The view holds references
    // into the composition: owned here, after the composition, it goes first,
    // not last with the window (a child deleted first leaves its parent
    // cleanly).
    TerminalComposition terminal(bridge, events, updater->get(), settings, window.windowHandle());
    const auto view = std::make_unique<ui::RegisterView>(terminal.controller());
    view->attachUpdates(terminal.updates());
    window.setContent(view.get());
    reportFirstFrameWhen(window, [view = QPointer<ui::RegisterView>(view.get())] {
        const ui::RegisterView* shown = view.data();
        return shown != nullptr && shown->shownLayout() != ui::Layout::Restoring;
    });

    (void)shell.setAlwaysOnTop(true);
    placeWindowAtTopRight(shell);
    window.show();
    terminal.controller().start();
    terminal.updates().start();

    // Warm-up: asking for the scanner status once starts the listener, so its
    // first status can arrive before the interface asks.
    QCoro::connect(bridge.invoke("get_scanner_status", Json::object()), &application,
                   [](const CommandResult&) {});

    const int status = QApplication::exec();
    // Jobs still on the worker pool may use the state, the events and the
    // scanner listener, which end with this function.
    workerPool().waitForDone(kWorkerDrainMs);
    // Tasks that awaited those jobs finish now, dropping what they hold (the
    // scanner listener) while the state and the events still exist.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return status;
}

} // namespace revodivi::host
