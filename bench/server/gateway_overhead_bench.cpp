// 1,000 sequential get_universal_pos_sale_result calls: through the gateway
// over one keep-alive connection, and straight to PostgreSQL with libpq (the
// same function, as the same role), measured side by side in one run. Needs
// the backend of tests/support/with-backend.sh.
//
// A third way sends the libpq calls through a relay that only copies bytes
// between two loopback sockets on a thread of its own: what one more hop costs
// on this machine before a gateway does any work at all.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QTcpSocket>
#include <QUrl>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr int kCallsPerIteration = 1000;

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
        m_socket.connectToHost(backend().url.host(), static_cast<quint16>(backend().url.port()));
        return m_socket.waitForConnected(10000);
    }
    // Sends one request and reads its answer; false when it failed.
    bool post(const QByteArray& request, QByteArray& body) {
        m_socket.write(request);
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
            if (!m_socket.waitForReadyRead(10000)) {
                return false;
            }
            buffer += m_socket.readAll();
        }
    }

private:
    QTcpSocket m_socket;
};

// Copies bytes both ways between the first client that connects and the
// database, on its own thread, until either side closes.
class ByteRelay {
public:
    explicit ByteRelay(const QUrl& database) {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            ::listen(m_listener, 1) != 0) {
            return;
        }
        m_port = ntohs(address.sin_port);
        m_target.sin_family = AF_INET;
        m_target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_target.sin_port = htons(static_cast<quint16>(database.port(5432)));
        m_thread = std::jthread([this] { run(); });
    }
    ~ByteRelay() {
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
    }
    [[nodiscard]] int port() const { return m_port; }

private:
    void run() {
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (client < 0 ||
            ::connect(server, reinterpret_cast<const sockaddr*>(&m_target), sizeof m_target) != 0) {
            ::close(client);
            ::close(server);
            return;
        }
        const int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        char buffer[65536];
        bool open = true;
        while (open && ::poll(ends, 2, -1) > 0) {
            for (int side = 0; side < 2 && open; ++side) {
                if (ends[side].revents == 0) {
                    continue;
                }
                const ssize_t got = ::read(ends[side].fd, buffer, sizeof buffer);
                open =
                    got > 0 && ::write(ends[1 - side].fd, buffer, static_cast<size_t>(got)) == got;
            }
        }
        ::close(client);
        ::close(server);
    }

    int m_listener = -1;
    int m_port = 0;
    sockaddr_in m_target{};
    std::jthread m_thread;
};

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;

// A connection as the anonymous role with the call prepared; `port`, when
// given, replaces the database's.
Connection openPrepared(int port = 0) {
    const std::string portText = std::to_string(port);
    const char* keywords[] = {"dbname", port ? "port" : nullptr, nullptr};
    const char* values[] = {backend().databaseUrl.c_str(), portText.c_str(), nullptr};
    Connection connection(PQconnectdbParams(keywords, values, 1), &PQfinish);
    PQclear(PQexec(connection.get(), "SET ROLE anon"));
    PQclear(PQprepare(connection.get(), "result",
                      "SELECT public.get_universal_pos_sale_result($1, $2, $3)::text", 3, nullptr));
    return connection;
}

// One prepared call; false when the database refused it.
bool callPrepared(PGconn* connection, std::string& body) {
    const char* values[3] = {backend().deviceId.c_str(), backend().deviceToken.c_str(),
                             backend().key.c_str()};
    PGresult* result = PQexecPrepared(connection, "result", 3, values, nullptr, nullptr, 0);
    const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK;
    if (ok) {
        body.assign(PQgetvalue(result, 0, 0));
    }
    PQclear(result);
    return ok;
}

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

// All ways in one benchmark, taking turns in blocks of 100 calls so that
// each sees the same machine load; each iteration makes 1,000 calls each
// way. The counters give the time per 1,000 calls of each way and the ratios
// to the direct calls.
void BM_SaleResultGatewayVersusLibpq(benchmark::State& state) {
    recordOneSale();
    KeepAliveClient client;
    const Connection direct = openPrepared();
    const ByteRelay relay(QUrl(QString::fromStdString(backend().databaseUrl)));
    const Connection relayed = openPrepared(relay.port());
    if (!client.open() || PQstatus(direct.get()) != CONNECTION_OK ||
        PQstatus(relayed.get()) != CONNECTION_OK) {
        state.SkipWithError("no backend; run through tests/support/with-backend.sh");
        return;
    }
    const QByteArray request =
        rpcRequest("get_universal_pos_sale_result", {{"p_device_id", backend().deviceId},
                                                     {"p_device_token", backend().deviceToken},
                                                     {"p_key", backend().key}});
    using Clock = std::chrono::steady_clock;
    Clock::duration gatewayTime{};
    Clock::duration libpqTime{};
    Clock::duration relayTime{};
    QByteArray gatewayBody;
    std::string libpqBody;
    std::string relayBody;
    const auto timed = [&state](Clock::duration& total, auto&& call) {
        const auto started = Clock::now();
        for (int i = 0; i < 100; ++i) {
            if (!call()) {
                state.SkipWithError("a call failed");
                return false;
            }
        }
        total += Clock::now() - started;
        return true;
    };
    for (auto _ : state) {
        for (int block = 0; block < kCallsPerIteration / 100; ++block) {
            if (!timed(libpqTime, [&] { return callPrepared(direct.get(), libpqBody); }) ||
                !timed(gatewayTime, [&] { return client.post(request, gatewayBody); }) ||
                !timed(relayTime, [&] { return callPrepared(relayed.get(), relayBody); })) {
                return;
            }
        }
    }
    if (gatewayBody.toStdString() != libpqBody || relayBody != libpqBody) {
        state.SkipWithError("the ways answered differently");
        return;
    }
    const auto perThousand = [&state](Clock::duration total) {
        return std::chrono::duration<double, std::milli>(total).count() /
               static_cast<double>(state.iterations());
    };
    const double libpqMs = perThousand(libpqTime);
    state.counters["gateway_ms_per_1000"] = perThousand(gatewayTime);
    state.counters["libpq_ms_per_1000"] = libpqMs;
    state.counters["relay_ms_per_1000"] = perThousand(relayTime);
    state.counters["ratio"] = perThousand(gatewayTime) / libpqMs;
    state.counters["relay_ratio"] = perThousand(relayTime) / libpqMs;
}

BENCHMARK(BM_SaleResultGatewayVersusLibpq)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->Repetitions(3);

} // namespace

BENCHMARK_MAIN();
