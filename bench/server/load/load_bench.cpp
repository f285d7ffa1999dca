// Many registers against one backend: 500 simulated registers of 20
// merchants play the till's mix of procedures in a closed loop, each with its
// own device credentials and idempotency keys, in four runs of the same
// length:
//
//   libpq floor     the same calls straight to PostgreSQL as the anonymous
//                   role, over a shared pool of as many connections as the
//                   gateway's own pool holds;
//   one gateway     every register on the gateway of with-backend.sh, with
//                   its realtime subscription;
//   two gateways    a second gateway on the same database and haproxy in TCP
//                   mode in front of both; a release published halfway must
//                   reach every register on either gateway;
//   one killed      the same, with the second gateway killed halfway: the
//                   registers' replays must lose no sale.
//
// After each run the database is checked against the registers' ledger:
// every sale recorded exactly once with the rule's points, nothing else
// recorded, every wallet equal to its start plus awards less redemptions.
// The driver's own ceiling is measured first against a canned gateway.
//
// Needs the backend of tests/support/with-backend.sh; the two-gateway runs
// also need what bench/server/load/load-bench.sh starts
// (REVODIVI_LOAD_SECOND_GATEWAY_URL, _PID, REVODIVI_LOAD_BALANCER_URL, _PID).
#include "canned_gateway.h"
#include "gateway_transport.h"
#include "load_stats.h"
#include "pg_floor_pool.h"
#include "process_cpu.h"
#include "realtime_connection.h"
#include "shop_fixture.h"
#include "till_register.h"

#include <arpa/inet.h>
#include <libpq-fe.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace revodivi::bench;
using namespace std::chrono_literals;

constexpr const char* kReleaseTopic = "realtime:velto-terminal-production-updates";
constexpr auto kWarmUp = 3s;
constexpr auto kDrainLimit = 60s;

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// "http://127.0.0.1:PORT/..." as an address.
std::optional<sockaddr_in> addressOf(const std::string& url) {
    const auto hostStart = url.find("://");
    if (hostStart == std::string::npos) {
        return std::nullopt;
    }
    const auto colon = url.find(':', hostStart + 3);
    if (colon == std::string::npos) {
        return std::nullopt;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(std::atoi(url.c_str() + colon + 1)));
    if (::inet_pton(AF_INET, url.substr(hostStart + 3, colon - hostStart - 3).c_str(),
                    &address.sin_addr) != 1) {
        return std::nullopt;
    }
    return address;
}

pid_t pidFromFile(const std::string& path) {
    std::ifstream file(path);
    pid_t pid = 0;
    file >> pid;
    return pid;
}

// One blocking GET, for the gateways' test endpoints outside the load.
std::string httpGet(const sockaddr_in& address, const std::string& path,
                    const std::string& anonKey) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    std::string answer;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET " + path +
                                    " HTTP/1.1\r\nHost: 127.0.0.1\r\napikey: " + anonKey +
                                    "\r\nConnection: close\r\n\r\n";
        (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
            answer.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    const auto body = answer.find("\r\n\r\n");
    return body == std::string::npos ? std::string() : answer.substr(body + 4);
}

int realtimeSessions(const sockaddr_in& gateway, const std::string& anonKey) {
    const auto stats =
        nlohmann::json::parse(httpGet(gateway, "/__revodivi/stats", anonKey), nullptr, false);
    return stats.is_object() ? stats.value("realtime_sessions", -1) : -1;
}

int databaseSessions(PGconn* superuser) {
    PGresult* result = PQexec(superuser, "SELECT count(*) FROM pg_stat_activity "
                                         "WHERE datname = current_database() AND pid <> "
                                         "pg_backend_pid() AND backend_type = 'client backend'");
    const int count =
        PQresultStatus(result) == PGRES_TUPLES_OK ? std::atoi(PQgetvalue(result, 0, 0)) : -1;
    PQclear(result);
    return count;
}

struct Backend {
    std::string anonKey = env("REVODIVI_ANON_KEY");
    std::string databaseUrl = env("REVODIVI_DATABASE_URL");
    std::optional<sockaddr_in> gateway = addressOf(env("REVODIVI_BACKEND_URL"));
    std::optional<sockaddr_in> secondGateway = addressOf(env("REVODIVI_LOAD_SECOND_GATEWAY_URL"));
    std::optional<sockaddr_in> balancer = addressOf(env("REVODIVI_LOAD_BALANCER_URL"));
    pid_t gatewayPid = pidFromFile(env("REVODIVI_BACKEND_STATE_DIR") + "/gateway.pid");
    pid_t secondGatewayPid = std::atoi(env("REVODIVI_LOAD_SECOND_GATEWAY_PID").c_str());
    pid_t balancerPid = std::atoi(env("REVODIVI_LOAD_BALANCER_PID").c_str());
    pid_t postmasterPid = 0;

    Backend() {
        std::ifstream pgdata(env("REVODIVI_BACKEND_STATE_DIR") + "/pgdata");
        std::string directory;
        std::getline(pgdata, directory);
        postmasterPid = pidFromFile(directory + "/postmaster.pid");
    }
    [[nodiscard]] bool twoGateways() const {
        return secondGateway && balancer && secondGatewayPid > 0 && balancerPid > 0;
    }
};

struct Options {
    int registers = 500;
    int seconds = 30;
    int poolSize = 8;
};

/// What one run measured.
struct RunFigures {
    std::string name;
    LoadStats stats;
    double driverCpu = 0;
    std::vector<std::pair<std::string, double>> cpu;
    int databaseSessions = 0;
    std::size_t sales = 0;
    std::vector<std::string> notes;
    bool drained = false;
};

/// How the registers of a run reach the backend, and what happens during it.
struct RunPlan {
    std::string name;
    std::function<std::unique_ptr<Transport>()> transport;
    std::optional<sockaddr_in> realtime;
    std::vector<ProcessCpu> parts;
    /// Called once, this far into the measured window.
    double eventAt = -1;
    std::function<void(RunFigures&)> event;
    std::function<void(RunFigures&)> after;
};

class LoadBench {
public:
    LoadBench(Options options, Backend backend, PGconn* superuser)
        : m_options(options)
        , m_backend(std::move(backend))
        , m_superuser(superuser) {}

    bool prepare() {
        auto plan = ShopFixture::create(m_superuser, m_options.registers, m_loop,
                                        *m_backend.gateway, m_backend.anonKey);
        if (!plan) {
            std::fprintf(stderr, "load bench: %s\n", plan.error().c_str());
            return false;
        }
        m_plan = std::move(*plan);
        std::printf("shop: %zu merchants, %d customers and %d products each, %zu registers "
                    "paired through the gateway\n",
                    m_plan.merchants.size(), ShopFixture::kCustomersPerMerchant,
                    ShopFixture::kProductsPerMerchant, m_plan.registers.size());
        return true;
    }

    /// The driver alone: the same connections, requests and answer parsing
    /// against a gateway that answers at once.
    void driverCeiling() {
        const CannedGateway canned;
        std::vector<std::unique_ptr<HttpConnection>> connections;
        ProcedureCall call{"submit_universal_pos_checkout"};
        call.arguments["p_device_id"] = m_plan.registers[0].deviceId;
        call.arguments["p_device_token"] = m_plan.registers[0].deviceToken;
        call.arguments["p_sale"] = {{"idempotencyKey", "load-ceiling"}, {"totalMinor", 1234}};
        const std::string request = rpcRequest(m_backend.anonKey, call);
        std::size_t answered = 0;
        bool measuring = false;
        const std::function<void(HttpConnection&)> again = [&](HttpConnection& connection) {
            connection.send(request, [&](HttpAnswer answer) {
                const auto parsed = nlohmann::json::parse(answer.body, nullptr, false);
                if (measuring && parsed.is_object()) {
                    ++answered;
                }
                again(connection);
            });
        };
        for (int i = 0; i < m_options.registers; ++i) {
            connections.push_back(std::make_unique<HttpConnection>(m_loop, canned.address()));
            again(*connections.back());
        }
        m_loop.runUntil([] { return false; }, Clock::now() + 1s);
        measuring = true;
        const double cpuBefore = threadCpuSeconds();
        const auto started = Clock::now();
        m_loop.runUntil([] { return false; }, started + 3s);
        const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
        const double cpu = threadCpuSeconds() - cpuBefore;
        measuring = false;
        for (auto& connection : connections) {
            connection->close();
        }
        m_ceilingPerSecond = static_cast<double>(answered) / seconds;
        m_ceilingCpuMicros = cpu * 1e6 / static_cast<double>(answered);
        std::printf("driver ceiling: %.0f calls/s over %d connections against a canned gateway, "
                    "%.1f us of driver CPU a call\n",
                    m_ceilingPerSecond, m_options.registers, m_ceilingCpuMicros);
        // The canned gateway's connections close with it; the next run's
        // connections are new.
        m_loop.runUntil([] { return false; }, Clock::now() + 100ms);
    }

    RunFigures run(RunPlan plan) {
        RunFigures figures;
        figures.name = plan.name;
        RunControl& control = *m_controls.emplace_back(std::make_unique<RunControl>());
        const std::string tag = std::to_string(m_runs++) + "-" + std::to_string(::getpid());
        const std::size_t salesBefore = m_ledger.sales.size();
        const auto started = Clock::now();
        const auto windowStart = started + kWarmUp;
        const auto windowEnd = windowStart + std::chrono::seconds(m_options.seconds);
        figures.stats.openWindow(windowStart, windowEnd);
        std::vector<TillRegister*> registers;
        for (int r = 0; r < m_options.registers; ++r) {
            auto& till = m_registers.emplace_back(std::make_unique<TillRegister>(
                r, m_loop, plan.transport(), m_plan, m_ledger, figures.stats, control, tag));
            std::unique_ptr<RealtimeConnection> realtime;
            if (plan.realtime) {
                LoadStats* stats = &figures.stats;
                realtime = std::make_unique<RealtimeConnection>(
                    m_loop, *plan.realtime, m_backend.anonKey, kReleaseTopic,
                    RealtimeConnection::Events{[stats](Clock::duration took) {
                                                   stats->done("realtime subscription", took, true);
                                               },
                                               [this] {
                                                   ++m_releasesHeard;
                                                   m_lastReleaseHeard = Clock::now();
                                               }});
            }
            till->start(std::move(realtime));
            registers.push_back(till.get());
        }
        double driverCpuStart = 0;
        m_loop.after(kWarmUp, [&] {
            driverCpuStart = threadCpuSeconds();
            for (ProcessCpu& part : plan.parts) {
                part.begin();
            }
        });
        if (plan.event) {
            m_loop.after(kWarmUp +
                             std::chrono::duration_cast<Clock::duration>(
                                 std::chrono::duration<double>(plan.eventAt * m_options.seconds)),
                         [&] { plan.event(figures); });
        }
        m_loop.after(kWarmUp + std::chrono::seconds(m_options.seconds), [&] {
            figures.driverCpu = threadCpuSeconds() - driverCpuStart;
            for (const ProcessCpu& part : plan.parts) {
                figures.cpu.emplace_back(part.name(), part.seconds());
            }
            figures.databaseSessions = databaseSessions(m_superuser);
            control.open = false;
        });
        figures.drained = m_loop.runUntil(
            [&] {
                return !control.open && std::all_of(registers.begin(), registers.end(),
                                                    [](TillRegister* r) { return r->finished(); });
            },
            windowEnd + kDrainLimit);
        if (plan.after) {
            plan.after(figures);
        }
        for (TillRegister* till : registers) {
            till->close();
        }
        m_loop.runUntil([] { return false; }, Clock::now() + 200ms);
        figures.sales = m_ledger.sales.size() - salesBefore;
        return figures;
    }

    bool check(const std::string& after) {
        bool good = true;
        std::printf("checks after %s:\n", after.c_str());
        for (const CheckResult& result : ShopFixture::check(m_superuser, m_plan, m_ledger)) {
            std::printf("  %-62s %s (%zu checked)\n", result.name.c_str(),
                        result.problems.empty() ? "holds" : "FAILS", result.checked);
            for (std::size_t i = 0; i < result.problems.size() && i < 10; ++i) {
                std::printf("    %s\n", result.problems[i].c_str());
            }
            good = good && result.problems.empty();
        }
        return good;
    }

    const ShopPlan& plan() const { return m_plan; }
    Ledger& ledger() { return m_ledger; }
    int releasesHeard() const { return m_releasesHeard; }
    Clock::time_point lastReleaseHeard() const { return m_lastReleaseHeard; }
    double ceilingPerSecond() const { return m_ceilingPerSecond; }
    double ceilingCpuMicros() const { return m_ceilingCpuMicros; }
    EventLoop& loop() { return m_loop; }

private:
    Options m_options;
    Backend m_backend;
    PGconn* m_superuser;
    EventLoop m_loop;
    ShopPlan m_plan;
    Ledger m_ledger;
    // Registers and their connections stay until the end: timers of a run
    // may still name them after it.
    std::vector<std::unique_ptr<TillRegister>> m_registers;
    std::vector<std::unique_ptr<RunControl>> m_controls;
    int m_runs = 0;
    int m_releasesHeard = 0;
    Clock::time_point m_lastReleaseHeard;
    double m_ceilingPerSecond = 0;
    double m_ceilingCpuMicros = 0;
};

void printRun(const RunFigures& run, double seconds) {
    std::printf(
        "\n%s: %.0f calls/s, %.0f sales/s over %.0f s", run.name.c_str(),
        run.stats.totalPerSecond(),
        static_cast<double>(run.stats.figures().count("submit_universal_pos_checkout")
                                ? run.stats.figures().at("submit_universal_pos_checkout").count
                                : 0) /
            seconds,
        seconds);
    std::printf("; CPU in the window (share of one core):");
    for (const auto& [part, used] : run.cpu) {
        std::printf(" %s %.0f%%", part.c_str(), 100 * used / seconds);
    }
    std::printf(" driver %.0f%%; PostgreSQL client sessions %d\n", 100 * run.driverCpu / seconds,
                run.databaseSessions);
    for (const std::string& note : run.notes) {
        std::printf("  %s\n", note.c_str());
    }
    if (!run.drained) {
        std::printf("  the registers did not finish within %lld s of the end\n",
                    static_cast<long long>(kDrainLimit.count()));
    }
    if (run.stats.problemCount() > 0) {
        std::printf("  %zu wrong answers, among them:\n", run.stats.problemCount());
        for (const std::string& problem : run.stats.problems()) {
            std::printf("    %s\n", problem.substr(0, 300).c_str());
        }
    }
}

void printTable(const std::vector<const RunFigures*>& runs) {
    std::vector<std::string> procedures;
    for (const RunFigures* run : runs) {
        for (const auto& [procedure, figures] : run->stats.figures()) {
            if (std::find(procedures.begin(), procedures.end(), procedure) == procedures.end()) {
                procedures.push_back(procedure);
            }
        }
    }
    std::printf("\n%-31s", "procedure");
    for (const RunFigures* run : runs) {
        std::printf(" | %-29s", run->name.substr(0, 29).c_str());
    }
    std::printf(" | gateway/libpq\n%-31s", "");
    for (std::size_t i = 0; i < runs.size(); ++i) {
        std::printf(" | %7s %6s %6s %7s", "calls", "/s", "p50 ms", "p99 ms");
    }
    std::printf(" | %5s %5s\n", "p50", "p99");
    for (const std::string& procedure : procedures) {
        std::printf("%-31s", procedure.c_str());
        std::vector<LoadStats::Figures> row;
        for (const RunFigures* run : runs) {
            const auto all = run->stats.figures();
            const auto found = all.find(procedure);
            row.push_back(found == all.end() ? LoadStats::Figures{} : found->second);
            if (found == all.end()) {
                std::printf(" | %7s %6s %6s %7s", "-", "-", "-", "-");
            } else if (procedure == "realtime subscription") {
                // Joins happen at the start and after a lost connection,
                // not at a rate.
                std::printf(" | %7zu %6s %6.2f %7.2f", row.back().count, "", row.back().p50Ms,
                            row.back().p99Ms);
            } else {
                std::printf(" | %7zu %6.0f %6.2f %7.2f", row.back().count, row.back().perSecond,
                            row.back().p50Ms, row.back().p99Ms);
            }
        }
        if (runs.size() > 1 && row[0].count > 0 && row[1].count > 0) {
            std::printf(" | %5.2f %5.2f\n", row[1].p50Ms / row[0].p50Ms,
                        row[1].p99Ms / row[0].p99Ms);
        } else {
            std::printf(" | %5s %5s\n", "-", "-");
        }
    }
    std::printf("%-31s", "all calls");
    for (const RunFigures* run : runs) {
        std::printf(" | %7zu %6.0f %6s %7s", run->stats.totalCalls(), run->stats.totalPerSecond(),
                    "", "");
    }
    if (runs.size() > 1) {
        std::printf(" | throughput %.2f of the floor",
                    runs[1]->stats.totalPerSecond() / runs[0]->stats.totalPerSecond());
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (option == "--registers") {
            options.registers = value;
        } else if (option == "--seconds") {
            options.seconds = value;
        } else if (option == "--pool-size") {
            options.poolSize = value;
        } else {
            std::fprintf(stderr, "usage: %s [--registers N] [--seconds S] [--pool-size N]\n",
                         argv[0]);
            return 2;
        }
    }
    Backend backend;
    if (!backend.gateway || backend.anonKey.empty() || backend.databaseUrl.empty()) {
        std::fprintf(stderr,
                     "load bench: no backend; run it through bench/server/load/load-bench.sh\n");
        return 2;
    }
    PGconn* superuser = PQconnectdb(backend.databaseUrl.c_str());
    if (PQstatus(superuser) != CONNECTION_OK) {
        std::fprintf(stderr, "load bench: %s", PQerrorMessage(superuser));
        return 1;
    }
    ::signal(SIGPIPE, SIG_IGN);
    // Each line as it comes, also into a file or a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const double seconds = options.seconds;
    LoadBench bench(options, backend, superuser);
    if (!bench.prepare()) {
        return 1;
    }
    bench.driverCeiling();
    bool good = true;

    const std::string databaseUrl = backend.databaseUrl;
    auto floorPool = std::make_unique<PgFloorPool>(bench.loop(), databaseUrl, options.poolSize);
    if (!floorPool->ready()) {
        std::fprintf(stderr, "load bench: the floor's connections could not be opened\n");
        return 1;
    }
    const auto postgres = [&] { return ProcessCpu("PostgreSQL", {backend.postmasterPid}, true); };
    RunPlan floorRun{"libpq floor (pool of " + std::to_string(options.poolSize) + ")",
                     [&] { return std::make_unique<PgFloorTransport>(*floorPool); },
                     std::nullopt,
                     {postgres()}};
    RunFigures floorFigures = bench.run(std::move(floorRun));
    floorPool.reset();
    printRun(floorFigures, seconds);
    good = bench.check(floorFigures.name) && good;

    RunPlan oneRun{"one gateway",
                   [&] {
                       return std::make_unique<GatewayTransport>(bench.loop(), *backend.gateway,
                                                                 backend.anonKey);
                   },
                   backend.gateway,
                   {ProcessCpu("gateway", {backend.gatewayPid}, false), postgres()}};
    RunFigures oneFigures = bench.run(std::move(oneRun));
    printRun(oneFigures, seconds);
    good = bench.check(oneFigures.name) && good;

    std::vector<const RunFigures*> table{&floorFigures, &oneFigures};
    RunFigures twoFigures;
    RunFigures killFigures;
    if (backend.twoGateways()) {
        const auto balanced = [&] {
            return std::make_unique<GatewayTransport>(bench.loop(), *backend.balancer,
                                                      backend.anonKey);
        };
        const auto parts = [&] {
            return std::vector<ProcessCpu>{
                ProcessCpu("gateways", {backend.gatewayPid, backend.secondGatewayPid}, false),
                postgres(), ProcessCpu("haproxy", {backend.balancerPid}, false)};
        };
        std::jthread publisher;
        std::string publishError;
        Clock::time_point published;
        int heardBefore = 0;
        RunPlan twoRun{"two gateways behind haproxy", balanced, backend.balancer, parts()};
        twoRun.eventAt = 0.4;
        twoRun.event = [&](RunFigures& figures) {
            figures.notes.push_back(
                "realtime sessions when the release was published: first gateway " +
                std::to_string(realtimeSessions(*backend.gateway, backend.anonKey)) +
                ", second gateway " +
                std::to_string(realtimeSessions(*backend.secondGateway, backend.anonKey)));
            heardBefore = bench.releasesHeard();
            published = Clock::now();
            publisher = std::jthread([&publishError, databaseUrl] {
                PGconn* connection = PQconnectdb(databaseUrl.c_str());
                const std::string version =
                    "0.99." +
                    std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count() %
                                   100000);
                const std::string call =
                    "CALL revodivi.publish_release_and_wait('{\"version\": \"" + version +
                    "\"}'::jsonb)";
                PGresult* result = PQexec(connection, call.c_str());
                if (PQresultStatus(result) != PGRES_TUPLES_OK &&
                    PQresultStatus(result) != PGRES_COMMAND_OK) {
                    publishError = PQresultErrorMessage(result);
                }
                PQclear(result);
                PQfinish(connection);
            });
        };
        twoRun.after = [&](RunFigures& figures) {
            publisher = std::jthread();
            if (!publishError.empty()) {
                figures.stats.problem("publishing a release: " + publishError);
            }
            const int heard = bench.releasesHeard() - heardBefore;
            figures.notes.push_back(
                "release broadcast heard by " + std::to_string(heard) + " of " +
                std::to_string(options.registers) + " registers, the last " +
                std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   bench.lastReleaseHeard() - published)
                                   .count()) +
                " ms after it was published");
            if (heard != options.registers) {
                figures.stats.problem("the release reached " + std::to_string(heard) +
                                      " registers");
            }
        };
        twoFigures = bench.run(std::move(twoRun));
        printRun(twoFigures, seconds);
        good = bench.check(twoFigures.name) && good;

        const int replayedBefore = bench.ledger().replayedCheckouts;
        const int foundBefore = bench.ledger().replaysFoundRecorded;
        RunPlan killRun{"two gateways, second killed", balanced, backend.balancer, parts()};
        killRun.eventAt = 0.5;
        killRun.event = [&](RunFigures& figures) {
            ::kill(backend.secondGatewayPid, SIGKILL);
            figures.notes.push_back("second gateway killed (SIGKILL) " +
                                    std::to_string(options.seconds / 2) + " s into the window");
        };
        killRun.after = [&](RunFigures& figures) {
            const int replayed = bench.ledger().replayedCheckouts - replayedBefore;
            const int found = bench.ledger().replaysFoundRecorded - foundBefore;
            figures.notes.push_back(
                std::to_string(replayed) + " checkouts lost their answer; " +
                std::to_string(found) + " of them were found recorded by their key, " +
                std::to_string(replayed - found) + " were sent again under the same key");
        };
        killFigures = bench.run(std::move(killRun));
        printRun(killFigures, seconds);
        good = bench.check(killFigures.name) && good;
        table.push_back(&twoFigures);
        table.push_back(&killFigures);
    } else {
        std::printf("\nno second gateway and balancer given: the two-gateway runs are skipped\n");
    }

    printTable(table);
    std::printf("\ndriver ceiling %.0f calls/s (%.1f us of driver CPU a call); throughput:",
                bench.ceilingPerSecond(), bench.ceilingCpuMicros());
    for (const RunFigures* run : table) {
        std::printf(" %s %.0f/s;", run->name.c_str(), run->stats.totalPerSecond());
    }
    std::printf("\n");
    for (const RunFigures* run : table) {
        const bool killRun = run == &killFigures;
        if (!run->drained || run->stats.problemCount() > 0) {
            good = false;
        }
        for (const auto& [procedure, figures] : run->stats.figures()) {
            if (figures.unknown > 0 && !killRun) {
                std::printf("%s: %zu calls of %s without an answer\n", run->name.c_str(),
                            figures.unknown, procedure.c_str());
                good = false;
            }
        }
    }
    PQfinish(superuser);
    std::printf("%s\n", good ? "load bench: every check holds" : "load bench: FAILED");
    return good ? 0 : 1;
}
