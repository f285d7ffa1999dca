// 200 sequential get_universal_pos_sale_result calls through BackendClient
// against the same calls made with a bare QNetworkAccessManager loop, side by
// side in one run, against the local gateway (run through with-backend.sh).
#include "terminal/backend/backend_client.h"
#include "terminal/backend/rpc_transport.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {

using namespace revodivi::backend;

constexpr int kCalls = 200;

QString environment(const char* name) {
    return qEnvironmentVariable(name);
}

DeviceCredentials registerCredentials() {
    return {.deviceId = environment("REVODIVI_TEST_DEVICE_ID").toStdString(),
            .deviceToken = environment("REVODIVI_TEST_DEVICE_TOKEN").toStdString(),
            .merchantId = environment("REVODIVI_DEMO_MERCHANT_ID").toStdString(),
            .deviceLabel = "Bench",
            .merchantName = std::nullopt};
}

void ThroughBackendClient(benchmark::State& state) {
    BackendClient client({environment("REVODIVI_BACKEND_URL"), environment("REVODIVI_ANON_KEY")});
    const DeviceCredentials credentials = registerCredentials();
    for (auto _ : state) {
        for (int call = 0; call < kCalls; ++call) {
            auto result =
                QCoro::waitFor(client.getSaleResult(credentials, QStringLiteral("revodivi-bench")));
            if (!result)
                state.SkipWithError(result.error().message.c_str());
            benchmark::DoNotOptimize(result);
        }
    }
}

void ThroughBareNetworkAccess(benchmark::State& state) {
    QNetworkAccessManager network;
    const QByteArray key = environment("REVODIVI_ANON_KEY").toUtf8();
    QNetworkRequest request(QUrl(environment("REVODIVI_BACKEND_URL") +
                                 QStringLiteral("rest/v1/rpc/get_universal_pos_sale_result")));
    request.setRawHeader("apikey", key);
    request.setRawHeader("Authorization", "Bearer " + key);
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Content-Profile", "public");
    const QByteArray body = QByteArray::fromStdString(nlohmann::ordered_json{
        {"p_device_id", environment("REVODIVI_TEST_DEVICE_ID").toStdString()},
        {"p_device_token", environment("REVODIVI_TEST_DEVICE_TOKEN").toStdString()},
        {"p_key", "revodivi-bench"}}.dump());
    for (auto _ : state) {
        for (int call = 0; call < kCalls; ++call) {
            QNetworkReply* reply = network.post(request, body);
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
            benchmark::DoNotOptimize(reply->readAll());
            reply->deleteLater();
        }
    }
}

// Interleaved repetitions, so both loops see the same machine load.
BENCHMARK(ThroughBareNetworkAccess)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(3);
BENCHMARK(ThroughBackendClient)->Unit(benchmark::kMillisecond)->Repetitions(5)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
