// 1,000 sequential get_universal_pos_sale_result calls: through the gateway
// over one keep-alive connection, and straight to PostgreSQL with libpq (the
// same function, as the same role), measured side by side in one run. Needs
// the backend of tests/support/with-backend.sh.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QTcpSocket>
#include <QUrl>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int callsPerIteration = 1000;

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

struct Backend {
    std::string deviceId = env("REVODIVI_TEST_DEVICE_ID");
    std::string deviceToken = env("REVODIVI_TEST_DEVICE_TOKEN");
    std::string anonKey = env("REVODIVI_ANON_KEY");
    QUrl url{QString::fromStdString(env("REVODIVI_BACKEND_URL"))};
    std::string databaseUrl = env("REVODIVI_DATABASE_URL");
    std::string key = "revodivi-bench-" + std::to_string(std::rand());
};

Backend& backend() {
    static Backend b;
    return b;
}

// A minimal keep-alive client: the measurement is of the gateway, not of a
// client library.
class KeepAliveClient {
public:
    bool open() {
        socket_.connectToHost(backend().url.host(), static_cast<quint16>(backend().url.port()));
        return socket_.waitForConnected(10000);
    }
    // Sends one request and reads its answer; false when it failed.
    bool post(const QByteArray& request, QByteArray& body) {
        socket_.write(request);
        QByteArray buffer;
        qsizetype headEnd = -1;
        qsizetype length = -1;
        while (true) {
            if (headEnd < 0 && (headEnd = buffer.indexOf("\r\n\r\n")) >= 0) {
                const qsizetype at = buffer.indexOf("Content-Length: ");
                length = at >= 0
                             ? buffer.mid(at + 16, buffer.indexOf('\r', at) - at - 16).toLongLong()
                             : 0;
            }
            if (headEnd >= 0 && buffer.size() >= headEnd + 4 + length) {
                body = buffer.mid(headEnd + 4, length);
                return buffer.startsWith("HTTP/1.1 200");
            }
            if (!socket_.waitForReadyRead(10000)) {
                return false;
            }
            buffer += socket_.readAll();
        }
    }

private:
    QTcpSocket socket_;
};

QByteArray rpcRequest(const std::string& name, const nlohmann::ordered_json& arguments) {
    const std::string body = arguments.dump();
    std::string request = "POST /rest/v1/rpc/" + name + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                          "apikey: " + backend().anonKey + "\r\nAuthorization: Bearer " +
                          backend().anonKey +
                          "\r\nContent-Type: application/json\r\nContent-Profile: public\r\n" +
                          "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return QByteArray::fromStdString(request);
}

void recordOneSale() {
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    KeepAliveClient client;
    if (!client.open()) {
        return;
    }
    nlohmann::ordered_json sale = {{"idempotencyKey", backend().key},
                                   {"customerCodeOrPhone", "VT-AB12CD"},
                                   {"totalMinor", 1234},
                                   {"currency", "USD"},
                                   {"lineItems",
                                    {{{"product_id", nullptr},
                                      {"barcode", nullptr},
                                      {"name", "Sale"},
                                      {"quantity", 1},
                                      {"unit_price_minor", 1234}}}},
                                   {"occurredAt", "2025-01-31T09:05:07.123Z"},
                                   {"status", "pending"},
                                   {"customerId", "c0ffee00-0000-4000-8000-000000000001"},
                                   {"discountMinor", 0},
                                   {"redemptionId", nullptr}};
    QByteArray body;
    (void)client.post(
        rpcRequest("submit_universal_pos_checkout", {{"p_device_id", backend().deviceId},
                                                     {"p_device_token", backend().deviceToken},
                                                     {"p_sale", sale}}),
        body);
}

// Both ways in one benchmark, alternating in blocks of 100 calls so that
// both see the same machine load; each iteration makes 1,000 calls each way.
// The counters give the time per 1,000 calls of each way and their ratio.
void BM_SaleResultGatewayVersusLibpq(benchmark::State& state) {
    recordOneSale();
    KeepAliveClient client;
    std::unique_ptr<PGconn, decltype(&PQfinish)> connection(
        PQconnectdb(backend().databaseUrl.c_str()), &PQfinish);
    if (!client.open() || PQstatus(connection.get()) != CONNECTION_OK) {
        state.SkipWithError("no backend; run through tests/support/with-backend.sh");
        return;
    }
    // The same function as the same role, with a prepared statement.
    PQclear(PQexec(connection.get(), "SET ROLE anon"));
    PQclear(PQprepare(connection.get(), "result",
                      "SELECT public.get_universal_pos_sale_result($1, $2, $3)::text", 3, nullptr));
    const char* values[3] = {backend().deviceId.c_str(), backend().deviceToken.c_str(),
                             backend().key.c_str()};
    const QByteArray request =
        rpcRequest("get_universal_pos_sale_result", {{"p_device_id", backend().deviceId},
                                                     {"p_device_token", backend().deviceToken},
                                                     {"p_key", backend().key}});
    using Clock = std::chrono::steady_clock;
    Clock::duration gatewayTime{};
    Clock::duration libpqTime{};
    QByteArray gatewayBody;
    std::string libpqBody;
    for (auto _ : state) {
        for (int block = 0; block < callsPerIteration / 100; ++block) {
            auto started = Clock::now();
            for (int i = 0; i < 100; ++i) {
                PGresult* result =
                    PQexecPrepared(connection.get(), "result", 3, values, nullptr, nullptr, 0);
                if (PQresultStatus(result) != PGRES_TUPLES_OK) {
                    PQclear(result);
                    state.SkipWithError("database call failed");
                    return;
                }
                libpqBody.assign(PQgetvalue(result, 0, 0));
                PQclear(result);
            }
            libpqTime += Clock::now() - started;
            started = Clock::now();
            for (int i = 0; i < 100; ++i) {
                if (!client.post(request, gatewayBody)) {
                    state.SkipWithError("gateway call failed");
                    return;
                }
            }
            gatewayTime += Clock::now() - started;
        }
    }
    if (gatewayBody.toStdString() != libpqBody) {
        state.SkipWithError("the two ways answered differently");
        return;
    }
    const double iterations = static_cast<double>(state.iterations());
    const double gatewayMs =
        std::chrono::duration<double, std::milli>(gatewayTime).count() / iterations;
    const double libpqMs =
        std::chrono::duration<double, std::milli>(libpqTime).count() / iterations;
    state.counters["gateway_ms_per_1000"] = gatewayMs;
    state.counters["libpq_ms_per_1000"] = libpqMs;
    state.counters["ratio"] = gatewayMs / libpqMs;
}

BENCHMARK(BM_SaleResultGatewayVersusLibpq)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3);

} // namespace

BENCHMARK_MAIN();
