// Flushing a queue of 100 sales without discount against the local backend,
// next to its floor measured in the same run: for each sale one check call,
// one send call and one encrypted atomic rewrite of the document. Run
// through with-keyring.sh and with-backend.sh.
#include "host/commands/command_host_bridge.h"
#include "host/commands/host_commands.h"
#include "terminal/state/sale_queue.h"
#include "terminal/state/terminal_sale_store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>

namespace {

using namespace revodivi;
using state::Json;
using state::QueueDocument;

constexpr int kSales = 100;

QString environment(const char* name) {
    return qEnvironmentVariable(name);
}

backend::DeviceCredentials registerCredentials() {
    return {.deviceId = environment("REVODIVI_TEST_DEVICE_ID").toStdString(),
            .deviceToken = environment("REVODIVI_TEST_DEVICE_TOKEN").toStdString(),
            .merchantId = environment("REVODIVI_DEMO_MERCHANT_ID").toStdString(),
            .deviceLabel = "Bench",
            .merchantName = std::nullopt};
}

QueueDocument freshSales(const backend::DeviceCredentials& credentials) {
    QueueDocument sales;
    for (int index = 0; index < kSales; ++index) {
        const std::string id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        sales.push_back(Json{{"id", id},
                             {"idempotencyKey", "revodivi-" + id},
                             {"customerCodeOrPhone", "VT-ZK81TT"},
                             {"totalMinor", 1000},
                             {"currency", "USD"},
                             {"lineItems", Json::array({{{"product_id", nullptr},
                                                         {"barcode", nullptr},
                                                         {"name", "Item"},
                                                         {"quantity", 1},
                                                         {"unit_price_minor", 1000}}})},
                             {"occurredAt", "2026-12-15T10:00:00.000Z"},
                             {"createdAt", 1765792800000},
                             {"status", "pending"},
                             {"discountMinor", 0},
                             {"redemptionId", nullptr},
                             {"merchantId", credentials.merchantId},
                             {"deviceId", credentials.deviceId}});
    }
    return sales;
}

/// The host's real storage commands and the real backend client.
struct Terminal {
    QTemporaryDir dataDir;
    core::RevodiviState hostState;
    host::EventBridge events;
    host::CommandBridge commands{host::buildHostCommands({.state = hostState,
                                                          .events = events,
                                                          .appDataDir = dataDir.path(),
                                                          .window = nullptr,
                                                          .restart = {}})};
    host::CommandHostBridge bridge{commands};
    state::TerminalSaleStore store{&bridge};
    backend::BackendClient client{
        {environment("REVODIVI_BACKEND_URL"), environment("REVODIVI_ANON_KEY")}};
    state::ClientSaleBackend sales{client};
    state::SaleQueue queue{store, sales};
    backend::DeviceCredentials credentials = registerCredentials();
};

Terminal& terminal() {
    static Terminal instance;
    return instance;
}

void FlushQueue(benchmark::State& state) {
    Terminal& t = terminal();
    for (auto _ : state) {
        state.PauseTiming();
        if (!QCoro::waitFor(t.store.save(freshSales(t.credentials))))
            state.SkipWithError("could not write the queue");
        state.ResumeTiming();
        auto flushed = QCoro::waitFor(t.queue.flush(t.credentials));
        if (!flushed || !flushed->empty())
            state.SkipWithError("the flush left sales behind");
    }
}

void FloorCheckSendRewrite(benchmark::State& state) {
    Terminal& t = terminal();
    for (auto _ : state) {
        state.PauseTiming();
        QueueDocument remaining = freshSales(t.credentials);
        state.ResumeTiming();
        while (!remaining.empty()) {
            const Json sale = remaining.front();
            const QString key =
                QString::fromStdString(sale.at("idempotencyKey").get<std::string>());
            auto checked = QCoro::waitFor(t.client.getSaleResult(t.credentials, key));
            auto sent = QCoro::waitFor(t.client.submitSale(t.credentials, sale));
            if (!checked || !sent)
                state.SkipWithError("the backend refused a call");
            remaining.erase(remaining.begin());
            if (!QCoro::waitFor(t.store.save(remaining)))
                state.SkipWithError("could not write the queue");
        }
    }
}

BENCHMARK(FloorCheckSendRewrite)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(1);
BENCHMARK(FlushQueue)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
