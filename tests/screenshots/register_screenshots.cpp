// Draws every layout of the register in English and Arabic into PNG files,
// from a register controller on the test fakes, so that a person can look at
// what the cashier sees. scripts/screenshots.sh runs it on a virtual display.
//
//   register_screenshots OUTPUT_DIR

#include "terminal/state/offer_attempt.h"
#include "terminal/state/queued_sale.h"
#include "terminal/ui/controller/offer_checkout_panel.h"
#include "terminal/ui/look/application_look.h"
#include "terminal/ui/look/motion.h"
#include "terminal/ui/views/expanded_view.h"
#include "terminal/ui/views/register_view.h"
#include "terminal/updates/update_controller.h"
#include "tests/support/fakes/fake_updater.h"
#include "tests/terminal/ui/controller/register_harness.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <string_view>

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
    /// Scripts the native updater; with it the window shows the update
    /// controller's state.
    std::function<void(revodivi::testing::FakeUpdater&)> updater;
    /// Acts on the window once it is shown and laid out (scrolling, sheets).
    std::function<void(RegisterHarness&, RegisterView&)> shown;
    /// Asks the update controller to install the ready release.
    bool install = false;
};

using revodivi::testing::FakeUpdater;

/// Calls held for a picture; opened once it is drawn, so nothing waits on a
/// fake that is gone.
std::vector<FakeUpdater::Gate>& heldCalls() {
    static std::vector<FakeUpdater::Gate> held;
    return held;
}

/// A release 0.3.19 found and downloaded; `hold` keeps it at that step.
std::function<void(FakeUpdater&)> release(std::string_view hold = {}) {
    return [hold](FakeUpdater& updater) {
        updater.checkAnswers = {FakeUpdater::release(QStringLiteral("0.3.19"))};
        if (hold == "check")
            heldCalls().push_back(updater.holdCheck());
        if (hold == "install") {
            // Checked again just before installing, then held while installing.
            updater.checkAnswers.push_back(FakeUpdater::release(QStringLiteral("0.3.19")));
            heldCalls().push_back(updater.holdInstall());
        }
        if (hold == "download") {
            heldCalls().push_back(updater.holdDownload());
            updater.downloadEvents = {
                {.kind = updates::DownloadProgressEvent::Kind::Started, .contentLength = 1000},
                {.kind = updates::DownloadProgressEvent::Kind::Progress, .chunkLength = 420}};
        }
    };
}

const QSize kExpanded{440, 680};
const QSize kCompact{340, 92};
const QSize kEdgeTab{28, 116};

void paired(RegisterHarness& harness) {
    harness.storeCredentials(pairedRegister());
}

void stateOf(RegisterHarness& harness, WindowState state) {
    QCoro::Task<> switched = harness.controller->host().setWindowState(state);
    settle();
}

const QSize kNarrow{380, 680};

/// The corner shop's catalogue with a few more products to scan.
domain::BootstrapData grocer() {
    domain::BootstrapData data = corner();
    const auto product = [](const char* id, const char* barcode, const char* name,
                            const char* nameAr, double price) {
        return domain::Product{.id = id,
                               .barcode = std::string(barcode),
                               .name = name,
                               .nameAr = nameAr,
                               .priceMinor = price,
                               .currency = "ILS"};
    };
    data.products.push_back(
        product("p-2", "7290000000026", "Fresh milk 1L", "حليب طازج ١ لتر", 690));
    data.products.push_back(product("p-3", "7290000000033", "Arabica coffee beans 1kg, dark roast",
                                    "حبوب قهوة أرابيكا ١ كغ، تحميص داكن", 8990));
    data.products.push_back(product("p-4", "7290000000040", "Hummus", "حمص", 1250));
    return data;
}

domain::Customer rania(std::string id = "c-1") {
    return {.id = std::move(id),
            .code = "VT-4K7Q2M",
            .name = "Rania Barakat",
            .maskedPhone = "•••• 4821",
            .balance = 12480,
            .currency = "ILS",
            .redemptionPoints = 100,
            .redemptionValue = 500,
            .minRedeem = 1,
            .maxRedeem = 50,
            .pendingRedemption = std::nullopt};
}

void scan(RegisterHarness& harness, const char* code) {
    QCoro::waitFor(harness.controller->entries().dispatch(code, /*typed=*/false));
    settle();
}

void typeEntry(RegisterHarness& harness, const char* entry) {
    harness.controller->entries().setLookup(QString::fromUtf8(entry));
    QCoro::waitFor(harness.controller->entries().dispatch(entry, /*typed=*/true));
    settle();
}

void pairedGrocer(RegisterHarness& harness) {
    paired(harness);
    harness.backend.bootstrapAnswer = grocer();
}

/// Several lines: two breads, milk, coffee, hummus and a manual item.
void fillBasket(RegisterHarness& harness) {
    for (const char* code :
         {"7290000000019", "7290000000019", "7290000000026", "7290000000033", "7290000000040"})
        scan(harness, code);
    harness.controller->sale().setManualPrice(QStringLiteral("15"));
    harness.controller->sale().addManualItem();
    settle();
}

/// Rania found by her member code.
void chooseRania(RegisterHarness& harness) {
    harness.backend.searchAnswer = std::vector<domain::Customer>{rania()};
    typeEntry(harness, "VT-4K7Q2M");
}

/// Brings a widget of the expanded register into view.
void reveal(RegisterView& view, const char* objectName) {
    auto* scroll = view.expanded()->findChild<QScrollArea*>(QStringLiteral("scrollRegion"));
    auto* widget = view.expanded()->findChild<QWidget*>(QString::fromLatin1(objectName));
    if (scroll && widget)
        scroll->ensureWidgetVisible(widget, 0, 12);
    settle();
}

/// Offline, a provisional customer and one sale queued, so the scanner
/// strip shows its pending pill.
void queuedOffline(RegisterHarness& harness, const char* scannerStatus) {
    paired(harness);
    harness.catalogue.writeCatalogueCache(pairedRegister(), grocer());
    harness.reachability.setOnline(false);
    harness.host.scannerStatus = scannerStatus;
}

void queueOneSale(RegisterHarness& harness) {
    typeEntry(harness, "+972501234567");
    scan(harness, "7290000000019");
    QCoro::waitFor(harness.controller->sale().checkout());
    settle();
    harness.controller->clearMessage();
}

/// The grocer with an offer of Rania's standing: 10 % off, checked by the
/// cashier, and a preview of it.
void offerStanding(RegisterHarness& harness, const char* kind = "percentage") {
    pairedGrocer(harness);
    harness.offers.standing[backend::OfferProcedure::Inspect] = state::OfferResult{state::Json{
        {"currency", "ILS"},
        {"customer", {{"id", "c-1"}, {"name", "Rania Barakat"}, {"masked_phone", "•••• 4821"}}},
        {"title", "Weekend coffee treat | متعة القهوة في عطلة نهاية الأسبوع"},
        {"description", "One per visit. | مرة واحدة لكل زيارة."},
        {"terms",
         {{"kind", kind},
          {"validation_mode", "cashier"},
          {"percentage_bps", 1250},
          {"minimum_spend_minor", 2000},
          {"maximum_discount_minor", 1500}}}}};
    harness.offers.standing[backend::OfferProcedure::Preview] = state::OfferResult{
        state::Json{{"currency", "ILS"}, {"discount_minor", 1124}, {"net_minor", 7866}}};
}

void pass(RegisterHarness& harness, std::chrono::milliseconds span) {
    harness.scheduler.advance(span);
    settle();
}

/// Coffee in the basket for Rania, then her offer scanned.
void scanOffer(RegisterHarness& harness) {
    scan(harness, "7290000000033");
    chooseRania(harness);
    scan(harness, "VTO-ABCDEFGH");
}

void offerReady(RegisterHarness& harness) {
    scanOffer(harness);
    pass(harness, std::chrono::milliseconds(200));
    pass(harness, std::chrono::milliseconds(350));
}

backend::SaleHistoryRow recordedSale(int index, bool reversed) {
    return {.id = "5be3" + std::to_string(1000 + index) + "-9c1d-4e2f",
            .created_at = "2026-12-15T10:" + std::to_string(10 + index) + ":00.000Z",
            .total_minor = 900.0 + 350 * index,
            .currency = "ILS",
            .awarded_points = 9.0 + index,
            .redeemed_points = index == 1 ? std::optional<domain::JsonNumber>(40) : std::nullopt,
            .reversed_at =
                reversed ? std::optional<std::string>("2026-12-15T11:00:00Z") : std::nullopt};
}

void historyStanding(RegisterHarness& harness) {
    pairedGrocer(harness);
    harness.backend.historyPages = {std::vector<backend::SaleHistoryRow>{
        recordedSale(0, false), recordedSale(1, true), recordedSale(2, false)}};
}

void openHistory(RegisterHarness& harness) {
    QCoro::waitFor(harness.controller->history().load(false));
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
             h.controller->pairing().setPairCode("ABCD-EF12-3456");
             QCoro::Task<> paired = h.controller->pairing().pair();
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
        {"expanded-connection-error", kExpanded,
         [](RegisterHarness& h) {
             paired(h);
             h.backend.bootstrapAnswer =
                 std::unexpected(backend::BackendError{.code = "", .message = "timed out"});
         },
         [](RegisterHarness& h) { h.controller->clearMessage(); }},
        {"expanded-demo",
         kExpanded,
         {},
         [](RegisterHarness& h) {
             h.controller->pairing().enterDemoMode();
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
        {"update-checking", kExpanded, paired, {}, true, release("check")},
        {"update-downloading", kExpanded, paired, {}, true, release("download")},
        {"update-ready", kExpanded, paired, {}, true, release()},
        {"update-installing", kExpanded, paired, {}, true, release("install"), {}, true},
        {"update-wait", kExpanded, paired,
         [](RegisterHarness& h) { h.controller->setActionLock(true); }, true, release()},
        {"update-error",
         kExpanded,
         {},
         {},
         true,
         [](FakeUpdater& updater) {
             updater.checkAnswers = {FakeUpdater::failure(QStringLiteral("unreachable"))};
         }},
        {"update-ready-compact", kCompact, paired,
         [](RegisterHarness& h) { stateOf(h, WindowState::Compact); }, true, release()},
        {"update-ready-edge", kEdgeTab, paired,
         [](RegisterHarness& h) { stateOf(h, WindowState::HiddenRight); }, true, release()},
        {"sale-basket", kExpanded, pairedGrocer, fillBasket},
        {"customer-results",
         kExpanded,
         pairedGrocer,
         [](RegisterHarness& h) {
             std::vector<domain::Customer> found;
             const char* names[] = {"Rania Barakat", "Rami Haddad", "Rana Khoury", "Ramez Saleh"};
             for (int index = 0; index < 20; ++index) {
                 domain::Customer customer = rania("c-" + std::to_string(index));
                 customer.name = names[index % 4];
                 customer.maskedPhone = "•••• " + std::to_string(4821 + 37 * index);
                 found.push_back(customer);
             }
             h.backend.searchAnswer = found;
             typeEntry(h, "Ra");
         },
         true,
         {},
         [](RegisterHarness&, RegisterView& view) { reveal(view, "loadMore"); }},
        {"customer-selected",
         kExpanded,
         pairedGrocer,
         [](RegisterHarness& h) {
             scan(h, "7290000000033");
             scan(h, "7290000000040");
             chooseRania(h);
             h.controller->sale().setDiscountInput(QStringLiteral("5"));
             settle();
         },
         true,
         {},
         [](RegisterHarness&, RegisterView& view) { reveal(view, "redemptionControls"); }},
        {"customer-provisional",
         kExpanded,
         [](RegisterHarness& h) {
             paired(h);
             h.catalogue.writeCatalogueCache(pairedRegister(), grocer());
             h.reachability.setOnline(false);
         },
         [](RegisterHarness& h) {
             scan(h, "7290000000019");
             typeEntry(h, "+972501234567");
         },
         true,
         {},
         [](RegisterHarness&, RegisterView& view) { reveal(view, "customerCard"); }},
        {"manual-narrow", kNarrow, pairedGrocer,
         [](RegisterHarness& h) {
             h.controller->sale().setManualName(QStringLiteral("Gift wrap"));
             h.controller->sale().setManualPrice(QStringLiteral("0"));
             h.controller->sale().addManualItem();
             settle();
         }},
        {"points-sheet",
         kExpanded,
         pairedGrocer,
         [](RegisterHarness& h) {
             fillBasket(h);
             chooseRania(h);
         },
         true,
         {},
         [](RegisterHarness& h, RegisterView&) {
             h.controller->setPointsSheetOpen(true);
             settle();
         }},
        {"alert-discount",
         kExpanded,
         pairedGrocer,
         [](RegisterHarness& h) {
             scan(h, "7290000000019");
             chooseRania(h);
             h.controller->sale().setDiscountInput(QStringLiteral("20"));
             settle();
         },
         true,
         {},
         [](RegisterHarness&, RegisterView& view) { reveal(view, "redemptionControls"); }},
        {"scanner-permission", kExpanded,
         [](RegisterHarness& h) { queuedOffline(h, "permission_required"); }, queueOneSale},
        {"scanner-restart", kExpanded,
         [](RegisterHarness& h) { queuedOffline(h, "restart_required"); },
         [](RegisterHarness& h) {
             queueOneSale(h);
             scan(h, "7290000000026");
         }},
        {"scanner-unavailable", kExpanded,
         [](RegisterHarness& h) { queuedOffline(h, "unavailable"); }, queueOneSale},
        {"offer-inspecting", kExpanded, [](RegisterHarness& h) { offerStanding(h); }, scanOffer},
        {"offer-details",
         kExpanded,
         [](RegisterHarness& h) { offerStanding(h, "bogo"); },
         [](RegisterHarness& h) {
             scanOffer(h);
             pass(h, std::chrono::milliseconds(200));
             h.controller->offerPanel()->setPartOnly(true);
             settle();
         },
         true,
         {},
         [](RegisterHarness&, RegisterView& view) { reveal(view, "offerEligibility"); }},
        {"offer-ready",
         kExpanded,
         [](RegisterHarness& h) { offerStanding(h); },
         offerReady,
         true,
         {},
         [](RegisterHarness&, RegisterView& view) { reveal(view, "offerPanel"); }},
        {"offer-unresolved", kExpanded,
         [](RegisterHarness& h) {
             offerStanding(h);
             h.offers.answers[backend::OfferProcedure::Confirm] = {
                 std::unexpected(backend::BackendError{.code = "", .message = "timeout"})};
         },
         [](RegisterHarness& h) {
             offerReady(h);
             QCoro::waitFor(h.controller->offerPanel()->confirm());
             settle();
         }},
        {"offer-resumable",
         kExpanded,
         [](RegisterHarness& h) {
             offerStanding(h);
             const state::OfferAttempt attempt{.currency = "ILS",
                                               .id = "6f1c2a4e-8b0d-4c3a-9e2f-0a1b2c3d4e5f",
                                               .merchantId = "merchant-1",
                                               .deviceId = "device-1",
                                               .createdAt = "2026-12-15T10:00:00.000Z",
                                               .request = {.p_offer_code = "VTO-HGFEDCBA",
                                                           .p_total_minor = 1000,
                                                           .p_eligible_minor = 1000,
                                                           .p_free_item_minor = 0,
                                                           .p_cashier_confirmed = true,
                                                           .p_items = {}}};
             h.host.documents["attempts"] = state::Json::array({state::Json(attempt)}).dump();
         },
         offerReady,
         true,
         {},
         [](RegisterHarness&, RegisterView& view) { reveal(view, "offerRecovery"); }},
        {"history-sheet", kExpanded, historyStanding, openHistory},
        {"history-reversal", kExpanded, historyStanding,
         [](RegisterHarness& h) {
             openHistory(h);
             h.controller->history().chooseReversal(h.state().historySales.front());
             h.controller->history().setReversalReason(QStringLiteral("Refunded at the till"));
             settle();
         }},
        {"recovery-review", kExpanded,
         [](RegisterHarness& h) {
             queuedOffline(h, "ready");
             const domain::BasketLine line{grocer().products.back(), 2};
             auto sale = state::buildSaleRecord({line}, "VT-4K7Q2M", "ILS",
                                                std::chrono::sys_time<std::chrono::milliseconds>(
                                                    std::chrono::milliseconds(1790000000000)),
                                                h.uuids);
             sale->discountMinor = 500;
             sale->merchantId = "merchant-1";
             sale->deviceId = "device-1";
             sale->status = "needs_review";
             sale->reviewReason = "redemption_daily_limit";
             h.host.documents["queue"] = state::Json::array({state::Json(*sale)}).dump();
         },
         [](RegisterHarness& h) {
             h.controller->history().openRecovery();
             settle();
         }},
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
        RegisterServices services = harness.servicesWith(&harness.host, nullptr);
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
    FakeUpdater updater;
    std::unique_ptr<updates::UpdateController> updates;
    if (scene.updater) {
        scene.updater(updater);
        RegisterController& controller = *harness.controller;
        updates = std::make_unique<updates::UpdateController>(updates::UpdateInputs{
            .updater = &updater,
            .scheduler = harness.scheduler,
            .reachability = harness.reachability,
            .focus = harness.focus,
            .subscribeReleases = {},
            .canInstall = [&controller] { return controller.canInstall(); },
            .beforeInstall = [&controller] { return controller.storage().saveDraft(); }});
        view->attachUpdates(*updates);
        updates->start();
        settle();
        if (scene.install) {
            QCoro::Task<> installing = updates->installUpdate();
            settle();
        }
    }
    view->setFixedSize(scene.window);
    layout->addWidget(view);
    desk.setFixedSize(scene.window + QSize(32, 32));
    desk.show();
    settle();
    if (scene.shown) {
        scene.shown(harness, *view);
        settle();
    }
    const QString file = output.filePath(
        QStringLiteral("%1-%2.png")
            .arg(QString::fromLatin1(scene.name), QString::fromLatin1(localeWord(locale))));
    const bool saved = desk.grab().save(file);
    std::printf("%s %s\n", saved ? "drew" : "FAILED", file.toLocal8Bit().constData());
    updates.reset();
    for (const auto& gate : heldCalls())
        FakeUpdater::open(gate);
    heldCalls().clear();
    settle();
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
        for (const auto& scene : revodivi::ui::testing::scenes())
            allSaved = revodivi::ui::testing::draw(scene, locale, output) && allSaved;
    return allSaved ? 0 : 1;
}
