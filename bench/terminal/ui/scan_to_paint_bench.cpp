// A scanned barcode to its basket line painted on screen, through the real
// parts a cashier's scan goes through: the X server, the host's RECORD key
// tap and listener thread, the event bridge, the scanner input, the
// register's dispatch and the basket view. The catalogue holds 5,000
// products; the basket holds 99 lines, so the scan adds the 100th line and
// scrolls the basket to it, or 3 lines, so the new line fits without a scroll.
//
//   tests/support/with-xvfb.sh build/<dir>/bench/terminal/ui/scan_to_paint_bench
//
// Each scan is typed into a till window of another connection that holds
// the keyboard focus, as at the merchant's counter. Reported side by side
// for the same scans: key_to_event_ms, Enter at the X server to its
// scanner-key event on the interface thread (the floor: the listener's own
// share), and key_to_paint_ms, Enter to the new row's first paint, with
// their ratio. The widget counters say how much of the basket each scan
// rebuilt and repainted: without a scroll, no row but the new one.
#include "bench/host/scanner/xtest_burst.h"
#include "host/commands/bridge_host_events.h"
#include "host/commands/event_bridge.h"
#include "host/scanner/linux/x11_record_key_tap.h"
#include "host/scanner/scanner_listener.h"
#include "terminal/ui/views/basket_row.h"
#include "terminal/ui/views/basket_section.h"
#include "terminal/ui/views/expanded_view.h"
#include "terminal/ui/views/register_view.h"
#include "terminal/ui/views/sale_views.h"
#include "tests/terminal/ui/controller/register_harness.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace revodivi::bench {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using ui::testing::RegisterHarness;

constexpr int kCatalogueSize = 5000;
/// A hand scanner's characters arrive a few milliseconds apart.
constexpr auto kKeySpacing = 2ms;

std::string barcodeOf(int index) {
    std::string digits = std::to_string(index);
    return "729" + std::string(10 - digits.size(), '0') + digits;
}

domain::BootstrapData bigShop() {
    domain::BootstrapData shop = ui::testing::corner();
    shop.products.clear();
    for (int index = 0; index < kCatalogueSize; ++index)
        shop.products.push_back({.id = "p-" + std::to_string(index),
                                 .barcode = barcodeOf(index),
                                 .name = "Product " + std::to_string(index),
                                 .nameAr = "منتج " + std::to_string(index),
                                 .priceMinor = static_cast<domain::JsonNumber>(100 + index),
                                 .currency = "ILS"});
    return shop;
}

std::vector<std::string> keysymsOf(const std::string& barcode) {
    std::vector<std::string> keys;
    for (const char digit : barcode)
        keys.emplace_back(1, digit);
    keys.emplace_back("Return");
    return keys;
}

/// Watches the basket's rows paint and the scanner's Enter arrive.
class Watch : public QObject {
public:
    explicit Watch(host::EventBridge& events) {
        connect(&events, &host::EventBridge::eventEmitted, this,
                [this](const QString& name, const QString& payload) {
                    if (name == QLatin1String(state::kScannerKeyEvent) &&
                        payload == QLatin1String("Enter") && !enterAt)
                        enterAt = Clock::now();
                });
        qApp->installEventFilter(this);
    }

    void expect(std::string productId) {
        awaited = std::move(productId);
        enterAt.reset();
        paintedAt.reset();
        otherRowsPainted.clear();
    }

    /// Runs the event loop until the awaited row painted, or gives up.
    bool waitForPaint(std::chrono::milliseconds limit) {
        QEventLoop loop;
        QTimer giveUp;
        giveUp.setSingleShot(true);
        connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
        giveUp.start(static_cast<int>(limit.count()));
        m_loop = &loop;
        if (!paintedAt)
            loop.exec();
        m_loop = nullptr;
        return paintedAt.has_value();
    }

    std::string awaited;
    std::optional<Clock::time_point> enterAt;
    std::optional<Clock::time_point> paintedAt;
    std::set<std::string> otherRowsPainted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint)
            return false;
        const auto* row = qobject_cast<const ui::BasketRow*>(watched);
        if (row == nullptr)
            return false;
        if (row->productId() == awaited) {
            if (!paintedAt) {
                paintedAt = Clock::now();
                if (m_loop != nullptr)
                    QTimer::singleShot(0, m_loop, &QEventLoop::quit);
            }
        } else {
            otherRowsPainted.insert(row->productId());
        }
        return false;
    }

private:
    QEventLoop* m_loop = nullptr;
};

double percentile(std::vector<double> values, double quantile) {
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(quantile * double(values.size() - 1))];
}

void settleFor(std::chrono::milliseconds span) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(span.count()), &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_ScanToPaintedBasketLine(benchmark::State& state) {
    const auto linesBefore = static_cast<std::size_t>(state.range(0));
    host::bench::FocusedTill till;
    host::bench::XTestBurst keyboard;
    if (!till.focused() || !keyboard.connected()) {
        state.SkipWithError("no X display (run inside tests/support/with-xvfb.sh)");
        return;
    }
    core::RevodiviState shared;
    host::EventBridge events;
    host::BridgeHostEvents hostEvents(events);
    host::ScannerListener listener(shared, events, std::make_shared<host::X11RecordKeyTapFactory>(),
                                   std::make_shared<host::X11PermissionProbe>());
    if (listener.startScannerListener() != std::string("ready")) {
        state.SkipWithError("the key tap did not open (no X server with RECORD?)");
        return;
    }

    RegisterHarness harness;
    harness.backend.bootstrapAnswer = bigShop();
    harness.storeCredentials(ui::testing::pairedRegister());
    harness.host.scannerStatus = "ready";
    harness.controller =
        std::make_unique<ui::RegisterController>(harness.servicesWith(&harness.host, &hostEvents));
    ui::RegisterView view(*harness.controller);
    view.resize(440, 680);
    view.show();
    harness.controller->start();
    ui::testing::settle();
    for (int line = 0; line < static_cast<int>(linesBefore); ++line) {
        QCoro::Task<> added = harness.controller->entries().dispatch(barcodeOf(line), false);
    }
    settleFor(200ms);
    ui::BasketSection* basket = view.sale()->basket();
    if (harness.controller->state().basket.size() != linesBefore) {
        state.SkipWithError("the basket did not fill");
        return;
    }

    Watch watch(events);
    std::vector<double> toEvent;
    std::vector<double> toPaint;
    int rowsCreated = 0;
    double otherRowsPainted = 0;
    int lost = 0;
    int next = static_cast<int>(linesBefore);
    for (auto _ : state) {
        const std::string productId = "p-" + std::to_string(next);
        watch.expect(productId);
        const int rowsBefore = basket->rowsCreated();
        const auto sent = keyboard.type(keysymsOf(barcodeOf(next)), kKeySpacing);
        if (!watch.waitForPaint(2000ms)) {
            ++lost;
        } else {
            const Clock::time_point enterSent = sent.back();
            toPaint.push_back(
                std::chrono::duration<double, std::milli>(*watch.paintedAt - enterSent).count());
            if (watch.enterAt)
                toEvent.push_back(
                    std::chrono::duration<double, std::milli>(*watch.enterAt - enterSent).count());
        }
        rowsCreated += basket->rowsCreated() - rowsBefore;
        otherRowsPainted += double(watch.otherRowsPainted.size());

        state.PauseTiming();
        harness.controller->sale().removeLine(productId);
        settleFor(20ms);
        state.ResumeTiming();
        next = next + 1 < kCatalogueSize ? next + 1 : static_cast<int>(linesBefore);
    }
    const double scans = double(state.iterations());
    state.counters["key_to_event_median_ms"] = percentile(toEvent, 0.5);
    state.counters["key_to_event_p99_ms"] = percentile(toEvent, 0.99);
    state.counters["key_to_paint_median_ms"] = percentile(toPaint, 0.5);
    state.counters["key_to_paint_p99_ms"] = percentile(toPaint, 0.99);
    state.counters["paint_over_event_median"] = percentile(toPaint, 0.5) / percentile(toEvent, 0.5);
    state.counters["rows_created_per_scan"] = double(rowsCreated) / scans;
    state.counters["other_rows_repainted_per_scan"] = otherRowsPainted / scans;
    state.counters["lost"] = lost;
}

BENCHMARK(BM_ScanToPaintedBasketLine)
    ->ArgName("lines_before")
    ->Arg(99)
    ->Arg(3)
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace revodivi::bench

int main(int argc, char** argv) {
    qputenv("REVODIVI_REDUCED_MOTION", "1");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
