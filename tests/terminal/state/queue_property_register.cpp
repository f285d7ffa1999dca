// One register process of the exactly-once property test: takes sales the
// way a cashier does (queued first, then sent), flushes the queue twice at
// once while the cashier retries queued sales, and fails some of its
// storage writes. Its host files and backend outlive it: the test kills it
// between steps and starts the next one on the same files. Everything it
// builds, asks and sends goes to its event log.
//
//   sale_queue_property_register PLAN.json
#include "terminal/state/queued_sale.h"
#include "tests/terminal/state/queue_property_log.h"
#include "tests/terminal/state/queue_test_support.h"

#include <QCoreApplication>

#include <fstream>
#include <iostream>
#include <random>

namespace revodivi::state::testing {
namespace {

using namespace std::chrono;

constexpr std::int64_t kDiscountMinor = 100;

/// The real backend; every question and send is logged before it goes out
/// and its outcome as soon as it is back, before the engine sees it.
class LoggingBackend final : public SaleBackend {
public:
    LoggingBackend(const backend::BackendClient& client, EventLog& log)
        : m_inner(client)
        , m_log(log) {}

    QCoro::Task<backend::BackendResult<std::optional<SaleResult>>>
    check(DeviceCredentials credentials, std::string key) override {
        m_log.note(kCheck, key);
        auto answer = co_await m_inner.check(std::move(credentials), key);
        m_log.note(kChecked, key, !answer ? "failed" : *answer ? "recorded" : "none");
        co_return answer;
    }

    QCoro::Task<backend::BackendResult<SaleResult>> send(DeviceCredentials credentials,
                                                         Json sale) override {
        const std::string key = sale.at("idempotencyKey").get<std::string>();
        m_log.note(kSend, key);
        auto answer = co_await m_inner.send(std::move(credentials), std::move(sale));
        m_log.note(kSent, key, answer ? "ok" : "failed");
        co_return answer;
    }

private:
    ClientSaleBackend m_inner;
    EventLog& m_log;
};

/// The host's store, whose writes fail now and then as on a full disk.
class UnreliableStore final : public SaleStore {
public:
    UnreliableStore(SaleStore& inner, EventLog& log, double failureRate, std::uint32_t seed)
        : m_inner(inner)
        , m_log(log)
        , m_failures(failureRate)
        , m_random(seed) {}

    QCoro::Task<StoreResult<QueueDocument>> load() override { return m_inner.load(); }

    QCoro::Task<StoreResult<void>> save(QueueDocument document) override {
        if (m_failures(m_random)) {
            m_log.note(kSaved, "-", "failed");
            co_return std::unexpected(std::string("The disk is full"));
        }
        auto saved = co_await m_inner.save(std::move(document));
        m_log.note(kSaved, "-", saved ? "ok" : "failed");
        co_return saved;
    }

private:
    SaleStore& m_inner;
    EventLog& m_log;
    std::bernoulli_distribution m_failures;
    std::mt19937 m_random;
};

class Register {
public:
    Register(const RegisterPlan& plan, EventLog& log)
        : m_plan(plan)
        , m_log(log)
        , m_host(QString::fromStdString(plan.dataDir))
        , m_client({qEnvironmentVariable("REVODIVI_BACKEND_URL"),
                    qEnvironmentVariable("REVODIVI_ANON_KEY")})
        , m_backend(m_client, log)
        , m_store(m_host.store, log, plan.storageFailureRate, plan.seed)
        , m_queue(m_store, m_backend)
        , m_credentials(plan.credentials.get<DeviceCredentials>())
        , m_random(plan.seed) {}

    QCoro::Task<int> run() {
        if (m_plan.settle)
            co_return co_await settle();
        for (int round = 0; round < m_plan.rounds; ++round) {
            for (int sale = 0; sale < m_plan.salesPerRound; ++sale)
                co_await checkout();
            co_await flushTwiceWithRetries();
        }
        co_return 0;
    }

private:
    /// A sale as checkout builds it: a third redeem points, some are in a
    /// currency the store does not take (the backend refuses them), some name
    /// a customer taken offline by code or phone alone.
    Json nextSale() {
        const Json& customers = m_plan.customers;
        const Json& customer = customers[pick(customers.size())];
        const bool discounted = customer.at("redeems").get<bool>() && pick(3) == 0;
        const bool foreign = !discounted && pick(12) == 0;
        const bool provisional = !discounted && pick(5) == 0;
        std::string typed = customer.at("code").get<std::string>();
        std::string expected = customer.at("id").get<std::string>();
        if (provisional) {
            switch (pick(3)) {
            case 0:
                break;
            case 1:
                typed = customer.at("phone").get<std::string>();
                break;
            default:
                typed = "VT-NOBODY";
                expected = "-";
                break;
            }
        }
        const std::string currency = foreign ? "EUR" : "USD";
        const domain::Product item{.id = "manual-" + std::to_string(m_random()),
                                   .barcode = std::nullopt,
                                   .name = "Item",
                                   .nameAr = "صنف",
                                   .priceMinor =
                                       double(std::uniform_int_distribution(1000, 5000)(m_random)),
                                   .currency = currency};
        auto built = buildSaleRecord({{item, 1}}, typed, currency,
                                     time_point_cast<milliseconds>(system_clock::now()), m_uuids);
        if (!built) {
            std::cerr << "the sale could not be built: " << built.error() << '\n';
            std::abort();
        }
        built->customerId = provisional ? "" : customer.at("id").get<std::string>();
        built->discountMinor = discounted ? kDiscountMinor : 0;
        m_log.note(kBuilt, built->idempotencyKey,
                   std::string(discounted ? "1" : "0") + (foreign ? " 1 " : " 0 ") + expected);
        return *built;
    }

    /// Queued first; sent only once the queue holds it, as the cashier's
    /// own request. A register that is offline at checkout (one sale in
    /// three) leaves it to background replay.
    QCoro::Task<void> checkout() {
        const Json sale = nextSale();
        const std::string key = sale.at("idempotencyKey").get<std::string>();
        const bool offline = pick(3) == 0;
        const auto queued = co_await m_queue.enqueue(sale, m_credentials);
        m_log.note(kEnqueued, key, queued ? "ok" : "failed");
        if (queued && !offline)
            co_await cashierRequest(sale);
    }

    QCoro::Task<void> cashierRequest(Json sale) {
        const std::string key = sale.at("idempotencyKey").get<std::string>();
        m_log.note(kExplicitBegin, key);
        (void)co_await m_queue.process(m_credentials, std::move(sale), true);
        m_log.note(kExplicitEnd, key);
    }

    /// Two background flushes at once, and the cashier retrying queued sales
    /// from the recovery sheet while they run. Failures (storage, backend)
    /// end a flush early; the next one, or the next process, goes on.
    QCoro::Task<void> flushTwiceWithRetries() {
        const auto listed = co_await m_queue.list();
        auto first = m_queue.flush(m_credentials);
        auto second = m_queue.flush(m_credentials);
        std::vector<QCoro::Task<void>> retries;
        if (listed)
            for (const Json& entry : *listed)
                if (pick(5) == 0)
                    retries.push_back(cashierRequest(entry));
        (void)co_await first;
        (void)co_await second;
        for (auto& retry : retries)
            co_await retry;
    }

    QCoro::Task<int> settle() {
        QueueDocument previous;
        for (int flushes = 0; flushes < 10; ++flushes) {
            auto flushed = co_await m_queue.flush(m_credentials);
            if (!flushed) {
                std::cerr << "settling flush failed: " << flushed.error() << '\n';
                co_return 1;
            }
            if (flushes > 0 && *flushed == previous)
                co_return 0;
            previous = std::move(*flushed);
        }
        std::cerr << "the queue kept changing\n";
        co_return 1;
    }

    std::size_t pick(std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(m_random);
    }

    const RegisterPlan& m_plan;
    EventLog& m_log;
    RealHost m_host;
    backend::BackendClient m_client;
    LoggingBackend m_backend;
    UnreliableStore m_store;
    SaleQueue m_queue;
    DeviceCredentials m_credentials;
    std::mt19937 m_random;
    SystemUuids m_uuids;
};

} // namespace
} // namespace revodivi::state::testing

int main(int argc, char** argv) {
    using namespace revodivi::state::testing;
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: sale_queue_property_register PLAN.json\n";
        return 2;
    }
    const RegisterPlan plan = planFromJson(Json::parse(std::ifstream(argv[1])));
    EventLog log(plan.logPath, plan.killAfter, plan.killCount);
    if (!log.isOpen()) {
        std::cerr << "cannot open the event log\n";
        return 2;
    }
    Register terminal(plan, log);
    return QCoro::waitFor(terminal.run());
}
