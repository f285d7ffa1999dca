// Draws every layout of the register in English and Arabic into PNG files,
// from a register controller on the test fakes, so that a person can look at
// what the cashier sees. scripts/screenshots.sh runs it on a virtual display.
//
//   register_screenshots OUTPUT_DIR

#include "tests/terminal/ui/controller/register_harness.h"

#include "terminal/ui/look/application_look.h"
#include "terminal/ui/look/motion.h"
#include "terminal/ui/views/register_view.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>

namespace revodivi::ui::testing {
namespace {

struct Scene {
    const char* name;
    QSize window;
    /// Prepares the fakes before the register starts.
    std::function<void(RegisterHarness&)> before;
    /// Drives the started register into the state to draw.
    std::function<void(RegisterHarness&)> after;
    bool start = true;
};

const QSize kExpanded{440, 680};
const QSize kCompact{340, 92};
const QSize kEdgeTab{28, 116};

void paired(RegisterHarness& harness) {
    harness.storeCredentials(pairedRegister());
}

void stateOf(RegisterHarness& harness, WindowState state) {
    QCoro::Task<> switched = harness.controller->setWindowState(state);
    settle();
}

std::vector<Scene> scenes() {
    return {
        {"restoring", kExpanded, {}, {}, /*start=*/false},
        {"pairing", kExpanded, {}, {}},
        {"pairing-error",
         kExpanded,
         {},
         [](RegisterHarness& h) {
             h.controller->setPairCode("ABCD-EF12-3456");
             QCoro::Task<> paired = h.controller->pairRevodivi();
             settle();
         }},
        {"expanded-connected", kExpanded, paired, {}},
        {"expanded-offline",
         kExpanded,
         [](RegisterHarness& h) {
             paired(h);
             h.catalogue.writeCatalogueCache(pairedRegister(), corner());
             h.reachability.setOnline(false);
         },
         {}},
        {"expanded-connection-error",
         kExpanded,
         [](RegisterHarness& h) {
             paired(h);
             h.backend.bootstrapAnswer =
                 std::unexpected(backend::BackendError{.code = "", .message = "timed out"});
         },
         [](RegisterHarness& h) { h.controller->clearMessage(); }},
        {"expanded-demo", kExpanded, {}, [](RegisterHarness& h) {
             h.controller->enterDemoMode();
             settle();
         }},
        {"message-error", kExpanded, paired,
         [](RegisterHarness& h) { h.controller->setMessage(TextKey::storageFailed); }},
        {"message-status", kExpanded, paired,
         [](RegisterHarness& h) { h.controller->setMessage(TextKey::saleQueued); }},
        {"compact", kCompact, paired, [](RegisterHarness& h) { stateOf(h, WindowState::Compact); }},
        {"edge-right", kEdgeTab, paired,
         [](RegisterHarness& h) { stateOf(h, WindowState::HiddenRight); }},
        {"edge-left", kEdgeTab, paired,
         [](RegisterHarness& h) { stateOf(h, WindowState::HiddenLeft); }},
    };
}

bool draw(const Scene& scene, Locale locale, const QDir& output) {
    RegisterHarness harness;
    harness.locale.stored = QString::fromLatin1(localeWord(locale));
    if (scene.before)
        scene.before(harness);
    if (scene.start) {
        harness.start();
    } else {
        RegisterServices services{.host = &harness.host,
                                  .backend = harness.backend,
                                  .queue = harness.queue,
                                  .attempts = harness.attempts,
                                  .drafts = harness.drafts,
                                  .catalogue = harness.catalogue,
                                  .credentials = harness.credentials,
                                  .localeStore = harness.locale,
                                  .scheduler = harness.scheduler,
                                  .reachability = harness.reachability,
                                  .focus = harness.focus};
        harness.controller = std::make_unique<RegisterController>(std::move(services));
    }
    if (scene.after)
        scene.after(harness);

    // A neutral desk under the window, so the card and its shadow show.
    QWidget desk;
    desk.setObjectName(QStringLiteral("desk"));
    desk.setAttribute(Qt::WA_StyledBackground);
    desk.setStyleSheet(QStringLiteral("QWidget#desk { background: #dcd8dd; }"));
    auto* layout = new QVBoxLayout(&desk);
    layout->setContentsMargins(16, 16, 16, 16);
    auto* view = new RegisterView(*harness.controller, &desk);
    if (!scene.start) {
        // Not started: the locale was not read, so apply it by hand.
        if (locale == Locale::Ar)
            harness.controller->toggleLocale();
    }
    view->setFixedSize(scene.window);
    layout->addWidget(view);
    desk.setFixedSize(scene.window + QSize(32, 32));
    desk.show();
    settle();
    const QString file = output.filePath(QStringLiteral("%1-%2.png")
                                             .arg(QString::fromLatin1(scene.name),
                                                  QString::fromLatin1(localeWord(locale))));
    const bool saved = desk.grab().save(file);
    std::printf("%s %s\n", saved ? "drew" : "FAILED", file.toLocal8Bit().constData());
    return saved;
}

} // namespace
} // namespace revodivi::ui::testing

int main(int argc, char** argv) {
    using namespace revodivi::ui;
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(output.path()))
        return 1;
    look::overrideReducedMotion(true);
    (void)look::applyApplicationLook(look::Script::Latin);
    bool allSaved = true;
    for (const Locale locale : {Locale::En, Locale::Ar})
        for (const auto& scene : testing::scenes())
            allSaved = testing::draw(scene, locale, output) && allSaved;
    return allSaved ? 0 : 1;
}
