// Latency of the passive scanner path: from a key event at the X server to
// the scanner-key event on the GUI thread, for a scanner-like burst of 20
// keys 5 ms apart. Needs an X server with RECORD:
//
//   tests/support/with-xvfb.sh build/<dir>/bench/host/scanner/scanner_bench
//
// The keys go to a focused window of another connection, as they go to the
// merchant's till. BM_X11KeyToScannerKeyNoFocusedClient sends them with no
// client taking them, where only the tap's idle flush gets them out of the
// server. BM_BridgeOnly sends the same burst straight into the event bridge
// from a thread, so the tap's own share shows as the difference.
#include "bench/host/scanner/xtest_burst.h"
#include "host/commands/event_bridge.h"
#include "host/scanner/linux/x11_record_key_tap.h"
#include "host/scanner/scanner_listener.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace revodivi::host::bench {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kBurstLength = 20;
constexpr auto kSpacing = 5ms;

const std::vector<std::string>& burstKeysyms() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> names;
        for (int index = 0; index < kBurstLength; ++index)
            names.emplace_back(1, static_cast<char>('a' + index));
        return names;
    }();
    return keys;
}

QString expectedText(int index) {
    return QString(QChar(QLatin1Char(static_cast<char>('A' + index))));
}

/// Collects scanner-key events as they reach the GUI thread.
struct Arrivals {
    std::vector<QString> texts;
    std::vector<Clock::time_point> times;

    explicit Arrivals(EventBridge& events) {
        QObject::connect(&events, &EventBridge::eventEmitted, &context,
                         [this](const QString& name, const QString& payload) {
                             if (name != QLatin1String(kScannerKeyEvent))
                                 return;
                             times.push_back(Clock::now());
                             texts.push_back(payload);
                             if (texts.size() >= awaited && loop != nullptr)
                                 loop->quit();
                         });
    }
    void clear() {
        texts.clear();
        times.clear();
    }
    /// Sleeps in the event loop (no polling) until `count` keys arrived.
    void waitFor(std::size_t count) {
        if (texts.size() >= count)
            return;
        QEventLoop waiting;
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, &waiting, &QEventLoop::quit);
        giveUp.start(3000);
        awaited = count;
        loop = &waiting;
        waiting.exec();
        loop = nullptr;
    }

    std::size_t awaited = 0;
    QEventLoop* loop = nullptr;
    QObject context;
};

struct Tally {
    std::vector<double> latenciesMs;
    int lost = 0;
    int reordered = 0;

    void add(const std::vector<Clock::time_point>& sent, const Arrivals& arrivals) {
        lost += kBurstLength -
                static_cast<int>(std::min<std::size_t>(arrivals.texts.size(), kBurstLength));
        for (std::size_t index = 0; index < arrivals.texts.size() && index < sent.size(); ++index) {
            if (arrivals.texts[index] != expectedText(static_cast<int>(index))) {
                ++reordered;
                continue;
            }
            latenciesMs.push_back(
                std::chrono::duration<double, std::milli>(arrivals.times[index] - sent[index])
                    .count());
        }
    }

    void report(benchmark::State& state) {
        std::sort(latenciesMs.begin(), latenciesMs.end());
        const auto at = [this](double quantile) {
            if (latenciesMs.empty())
                return -1.0;
            const auto index = static_cast<std::size_t>(quantile * double(latenciesMs.size() - 1));
            return latenciesMs[index];
        };
        state.counters["median_ms"] = at(0.5);
        state.counters["p99_ms"] = at(0.99);
        state.counters["max_ms"] = latenciesMs.empty() ? -1.0 : latenciesMs.back();
        state.counters["keys"] = double(latenciesMs.size());
        state.counters["lost"] = lost;
        state.counters["reordered"] = reordered;
    }
};

void measureX11Path(benchmark::State& state, bool withTill) {
    std::optional<FocusedTill> till;
    if (withTill) {
        till.emplace();
        if (!till->focused()) {
            state.SkipWithError("no X display for the till window");
            return;
        }
    }
    core::RevodiviState shared;
    EventBridge events;
    Arrivals arrivals(events);
    ScannerListener listener(shared, events, std::make_shared<X11RecordKeyTapFactory>(),
                             std::make_shared<X11PermissionProbe>());
    if (listener.startScannerListener() != std::string("ready")) {
        state.SkipWithError("the key tap did not open (no X server with RECORD?)");
        return;
    }
    XTestBurst keyboard;
    if (!keyboard.connected()) {
        state.SkipWithError("no X display for XTest");
        return;
    }

    Tally tally;
    for (auto _ : state) {
        arrivals.clear();
        std::vector<Clock::time_point> sent;
        std::thread sender([&] { sent = keyboard.type(burstKeysyms(), kSpacing); });
        arrivals.waitFor(kBurstLength);
        sender.join();
        // Stragglers beyond the wait count as lost, not as the next burst's.
        QCoreApplication::processEvents();
        tally.add(sent, arrivals);
    }
    tally.report(state);
    if (till)
        state.counters["till_keys"] = double(till->keysReceived());
}

void BM_X11KeyToScannerKey(benchmark::State& state) {
    measureX11Path(state, true);
}

void BM_X11KeyToScannerKeyNoFocusedClient(benchmark::State& state) {
    measureX11Path(state, false);
}

void BM_BridgeOnly(benchmark::State& state) {
    EventBridge events;
    Arrivals arrivals(events);
    Tally tally;
    for (auto _ : state) {
        arrivals.clear();
        std::vector<Clock::time_point> sent;
        std::thread sender([&] {
            const auto start = Clock::now();
            for (int index = 0; index < kBurstLength; ++index) {
                std::this_thread::sleep_until(start + kSpacing * index);
                sent.push_back(Clock::now());
                events.emitEvent(QString::fromLatin1(kScannerKeyEvent), expectedText(index));
            }
        });
        arrivals.waitFor(kBurstLength);
        sender.join();
        QCoreApplication::processEvents();
        tally.add(sent, arrivals);
    }
    tally.report(state);
}

BENCHMARK(BM_X11KeyToScannerKey)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_X11KeyToScannerKeyNoFocusedClient)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BridgeOnly)->Iterations(50)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace revodivi::host::bench

// The events reach the GUI thread through the application's event loop.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
