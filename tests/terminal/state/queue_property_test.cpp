// Exactly once, end to end: registers (separate processes, one after another
// on the same host files) take sales against the reference backend while it
// drops answers after committing, is unavailable or slow, both when the
// cashier sends and during background flushes; two flushes run at once with
// cashier retries among them; queue writes fail; and registers die between
// steps (after a send's answer, after a check's answer, after a queue write)
// or at an arbitrary moment. A last register settles the queue without
// faults. Then every sale recorded for the register is accounted for, per
// customer, and every send the registers made is checked against the rules
// of background replay.
#include "tests/terminal/state/backend_test_support.h"
#include "tests/terminal/state/queue_property_log.h"
#include "tests/terminal/state/queue_test_support.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <fstream>
#include <iostream>
#include <map>
#include <set>

namespace revodivi::state {
namespace {

using namespace testing;

/// One register process: where it kills itself, or after how long the test
/// kills it from outside (0: never).
struct Lifetime {
    const char* killAfter;
    int killCount;
    int outsideKillMs;
};

const std::vector<Lifetime> kLifetimes = {
    // To its end.
    {"", 0, 0},
    // After a send's answer: the sale is recorded, its acknowledge never runs.
    {kSent, 6, 0},
    // After a check's answer: what the backend said is lost with the process.
    {kChecked, 5, 0},
    // After a queue write: the step that follows it never runs.
    {kSaved, 12, 0},
    // From outside, anywhere: during a slow call or a host write included.
    {"", 0, 3000},
    {kSent, 9, 0},
    {kChecked, 11, 0},
    {kSaved, 7, 0},
    {"", 0, 0},
};

constexpr auto kFaults = R"([
    {"procedure": "submit_universal_pos_checkout", "fault": "drop_after_commit", "rate": 0.2},
    {"procedure": "submit_universal_pos_checkout", "fault": "unavailable", "rate": 0.1},
    {"procedure": "submit_universal_pos_checkout", "fault": "delay", "delay_ms": 1500, "rate": 0.1},
    {"procedure": "submit_universal_pos_checkout", "fault": "delay", "delay_ms": 16000, "count": 1},
    {"procedure": "get_universal_pos_sale_result", "fault": "unavailable", "rate": 0.15},
    {"procedure": "get_universal_pos_sale_result", "fault": "drop_after_commit", "rate": 0.1},
    {"procedure": "get_universal_pos_sale_result", "fault": "delay", "delay_ms": 1500, "rate": 0.15},
    {"procedure": "get_universal_pos_sale_result", "fault": "delay", "delay_ms": 16000, "count": 1}])";

struct BuiltSale {
    bool discounted = false;
    bool foreign = false;
    /// The customer's id the backend should record it for; "-" for none.
    std::string customer;
    bool enqueued = false;
    int sends = 0;
};

struct Tally {
    std::map<std::string, BuiltSale> built;
    std::vector<std::string> violations;
    int checks = 0;
    int backgroundSends = 0;
    int cashierSends = 0;
    int kills = 0;
};

/// Reads one register's log into the tally and holds its sends to the rules
/// of background replay: a send the cashier did not ask for follows a check
/// of the same sale in the same process that found nothing, with no send in
/// between, and is never the send of a discounted sale.
void readRegisterLog(const std::string& path, Tally& tally) {
    std::map<std::string, int> cashierRequests;
    std::set<std::string> checkedAbsent;
    for (const LoggedEvent& e : readEventLog(path)) {
        BuiltSale& sale = tally.built[e.key];
        if (e.event == kBuilt && e.details.size() == 3) {
            sale.discounted = e.details[0] == "1";
            sale.foreign = e.details[1] == "1";
            sale.customer = e.details[2];
        } else if (e.event == kEnqueued) {
            sale.enqueued = sale.enqueued || e.details == std::vector<std::string>{"ok"};
        } else if (e.event == kExplicitBegin) {
            ++cashierRequests[e.key];
        } else if (e.event == kExplicitEnd) {
            --cashierRequests[e.key];
        } else if (e.event == kChecked) {
            ++tally.checks;
            if (e.details == std::vector<std::string>{"none"})
                checkedAbsent.insert(e.key);
            else
                checkedAbsent.erase(e.key);
        } else if (e.event == kSend) {
            ++sale.sends;
            if (cashierRequests[e.key] > 0) {
                ++tally.cashierSends;
            } else {
                ++tally.backgroundSends;
                if (!checkedAbsent.contains(e.key))
                    tally.violations.push_back("sent in the background without asking first: " +
                                               e.key);
                if (sale.discounted)
                    tally.violations.push_back("a discounted sale sent in the background: " +
                                               e.key);
            }
            checkedAbsent.erase(e.key);
        } else if (e.event == kKill) {
            ++tally.kills;
        }
    }
    tally.built.erase("-");
}

/// Runs one register to its end or its death; false with the reason when it
/// ended any other way (a crash, a failure of its own).
::testing::AssertionResult runRegister(const RegisterPlan& plan, const QString& planPath,
                                       int outsideKillMs) {
    {
        std::ofstream file(planPath.toStdString());
        file << toJson(plan).dump();
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(REVODIVI_QUEUE_REGISTER), {planPath});
    if (!process.waitForStarted())
        return ::testing::AssertionFailure() << "the register did not start";
    bool killedFromOutside = false;
    if (outsideKillMs > 0 && !process.waitForFinished(outsideKillMs)) {
        process.kill();
        killedFromOutside = true;
    }
    if (!process.waitForFinished(300000))
        return ::testing::AssertionFailure() << "the register did not finish";
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return ::testing::AssertionSuccess();
    const auto events = readEventLog(plan.logPath);
    const bool killedItself = !events.empty() && events.back().event == kKill;
    if (process.exitStatus() == QProcess::CrashExit && (killedFromOutside || killedItself))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the register ended with status " << process.exitCode()
           << (process.exitStatus() == QProcess::CrashExit ? " (crashed)" : "");
}

TEST(QueueProperty, EverySaleIsRecordedOnceOrHeldAcrossFaultsAndRestarts) {
    ASSERT_FALSE(environment("REVODIVI_BACKEND_URL").isEmpty()) << "run through with-backend.sh";
    Database database;
    ASSERT_TRUE(database.connected());
    const std::vector<TestCustomer> customers = {
        addCustomer(database, "VT-PROPA1", "+970590000101", 1000000),
        addCustomer(database, "VT-PROPB2", "+970590000102", 0),
        addCustomer(database, "VT-PROPC3", "+970590000103", 1000000)};
    backend::BackendClient client(
        {environment("REVODIVI_BACKEND_URL"), environment("REVODIVI_ANON_KEY")});
    const DeviceCredentials credentials = pairRegister(database, client, "Property register");
    ASSERT_FALSE(credentials.deviceId.empty());

    QTemporaryDir work;
    const QString dataDir = work.filePath(QStringLiteral("host"));
    ASSERT_TRUE(QDir().mkpath(dataDir));
    RegisterPlan plan;
    plan.dataDir = dataDir.toStdString();
    plan.credentials = credentials;
    for (const TestCustomer& customer : customers)
        plan.customers.push_back({{"id", customer.id},
                                  {"code", customer.code},
                                  {"phone", customer.phone},
                                  {"redeems", customer.initialBalance > 0}});
    plan.rounds = 3;
    plan.salesPerRound = 8;
    plan.storageFailureRate = 0.05;

    postFaults({}, "DELETE");
    postFaults(kFaults);
    std::vector<std::string> logs;
    for (std::size_t index = 0; index <= kLifetimes.size(); ++index) {
        const bool settling = index == kLifetimes.size();
        if (settling) {
            postFaults({}, "DELETE");
            plan.storageFailureRate = 0;
            plan.settle = true;
            plan.killAfter.clear();
        } else {
            plan.killAfter = kLifetimes[index].killAfter;
            plan.killCount = kLifetimes[index].killCount;
        }
        plan.seed = 20261215 + std::uint32_t(index);
        plan.logPath = work.filePath(QStringLiteral("register-%1.log").arg(index)).toStdString();
        logs.push_back(plan.logPath);
        ASSERT_TRUE(runRegister(plan, work.filePath(QStringLiteral("plan.json")),
                                settling ? 0 : kLifetimes[index].outsideKillMs))
            << "register " << index;
    }

    Tally tally;
    for (const std::string& log : logs)
        readRegisterLog(log, tally);

    RealHost host(dataDir);
    const auto left = QCoro::waitFor(host.store.load());
    ASSERT_TRUE(left.has_value()) << left.error();
    std::map<std::string, Json> queued;
    for (const Json& entry : *left)
        queued[entry.at("idempotencyKey").get<std::string>()] = entry;

    // Every sale recorded for this register, whoever's key it carries.
    std::map<std::string, std::string> recordedFor;
    for (const auto& row : database.rows("SELECT idempotency_key, coalesce(customer_id::text, '-') "
                                         "FROM revodivi.sales WHERE device_id = $1::uuid",
                                         {credentials.deviceId})) {
        const std::string& key = row[0];
        recordedFor[key] = row[1];
        const auto sale = tally.built.find(key);
        if (sale == tally.built.end()) {
            tally.violations.push_back("recorded, but no register built it: " + key);
            continue;
        }
        if (row[1] != sale->second.customer)
            tally.violations.push_back("recorded for another customer: " + key);
        if (sale->second.foreign)
            tally.violations.push_back("a refused sale was recorded: " + key);
        if (queued.contains(key))
            tally.violations.push_back("recorded but left in the queue: " + key);
    }

    int held = 0;
    for (const auto& [key, sale] : tally.built) {
        if (recordedFor.contains(key))
            continue;
        const auto entry = queued.find(key);
        if (entry == queued.end()) {
            if (sale.enqueued || sale.sends > 0)
                tally.violations.push_back("lost: queued, never recorded, no longer held: " + key);
            continue;
        }
        ++held;
        const std::string reason = entry->second.value("reviewReason", "");
        const bool expectedHold =
            sale.discounted ? reason == "discount_unconfirmed" || reason.starts_with("redemption_")
                            : sale.foreign && reason == "server_rejected";
        if (entry->second.value("status", "") != "needs_review" || !expectedHold)
            tally.violations.push_back("left in the queue as " + entry->second.dump() + ": " + key);
    }

    // Per customer, over all of the customer's sales: as many as the
    // registers recorded for them, and points moved once for each.
    for (const TestCustomer& customer : customers) {
        const auto expected = std::ranges::count_if(
            recordedFor, [&](const auto& recorded) { return recorded.second == customer.id; });
        const auto totals = database.rows(
            "SELECT count(*), coalesce(sum(awarded_points) - sum(redeemed_points), 0) "
            "FROM revodivi.sales WHERE customer_id = $1::uuid",
            {customer.id});
        ASSERT_EQ(totals.size(), 1u);
        EXPECT_EQ(std::stoll(totals[0][0]), expected) << customer.code;
        EXPECT_EQ(walletBalance(database, customer) - customer.initialBalance,
                  std::stoll(totals[0][1]))
            << customer.code << ": points awarded and redeemed once per recorded sale";
    }

    for (const std::string& violation : tally.violations)
        ADD_FAILURE() << violation;
    EXPECT_GT(tally.backgroundSends, 0) << "background replay sent nothing: the run proves little";
    EXPECT_GE(tally.kills, 5) << "most registers were to die between steps";

    std::cout << "sales built " << tally.built.size() << ", recorded " << recordedFor.size()
              << ", held for review " << held << ", checks " << tally.checks
              << ", background sends " << tally.backgroundSends << ", cashier sends "
              << tally.cashierSends << ", registers that died between steps " << tally.kills
              << '\n';
}

} // namespace
} // namespace revodivi::state
