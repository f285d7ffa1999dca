#pragma once

#include "terminal/state/catalogue_cache.h"
#include "terminal/state/credential_access.h"
#include "terminal/state/draft_store.h"
#include "terminal/state/offer_attempt_store.h"
#include "terminal/state/offer_replay.h"
#include "terminal/state/sale_queue.h"
#include "terminal/state/terminal_sale_store.h"
#include "terminal/ui/controller/locale_store.h"
#include "terminal/ui/controller/register_backend.h"
#include "terminal/ui/controller/register_controller.h"
#include "tests/support/fakes/counting_uuids.h"
#include "tests/support/fakes/fake_host.h"
#include "tests/support/fakes/fake_platform.h"
#include "tests/support/fakes/fake_scheduler.h"
#include "tests/support/fakes/observed_bridge.h"
#include "tests/terminal/ui/controller/change_audit.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QPromise>
#include <QTemporaryDir>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>

namespace revodivi::ui::testing {

using revodivi::testing::CountingUuids;
using revodivi::testing::FakeHost;
using revodivi::testing::FakeHostEvents;
using revodivi::testing::FakeReachability;
using revodivi::testing::FakeScheduler;
using revodivi::testing::FakeWindowFocus;
using revodivi::testing::FakeWindowKeys;

/// A gate a fake holds a call at until the test opens it.
using Gate = std::shared_ptr<QPromise<void>>;

inline Gate closedGate() {
    auto gate = std::make_shared<QPromise<void>>();
    gate->start();
    return gate;
}

inline void open(const Gate& gate) {
    gate->finish();
}

/// Runs what the event loop has queued until nothing is left.
inline void settle() {
    for (int round = 0; round < 50; ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

/// The register's procedures, answered from scripts. A call can be held at a
/// gate to answer later, after the register has moved on.
class FakeRegisterBackend final : public RegisterBackend {
public:
    QCoro::Task<backend::BackendResult<backend::DeviceCredentials>>
    pairDevice(QString pairCode) override {
        pairCodes.push_back(pairCode);
        auto answer = pairAnswer;
        co_return answer;
    }

    QCoro::Task<backend::BackendResult<domain::BootstrapData>>
    fetchBootstrap(backend::DeviceCredentials credentials) override {
        ++bootstrapCalls;
        (void)credentials;
        if (!bootstrapGates.empty()) {
            const Gate gate = bootstrapGates.front();
            bootstrapGates.pop_front();
            co_await gate->future();
        }
        // Copied: a task's promise moves from the lvalue it is given.
        auto answer = bootstrapAnswer;
        co_return answer;
    }

    QCoro::Task<backend::BackendResult<std::vector<domain::Customer>>>
    searchCustomers(backend::DeviceCredentials credentials, QString query,
                    std::optional<QString> afterId) override {
        (void)credentials;
        searchQueries.push_back(query);
        searchAfter.push_back(afterId);
        if (!searchGates.empty()) {
            const Gate gate = searchGates.front();
            searchGates.pop_front();
            co_await gate->future();
        }
        if (!searchAnswers.empty()) {
            auto answer = searchAnswers.front();
            searchAnswers.pop_front();
            co_return answer;
        }
        auto answer = searchAnswer;
        co_return answer;
    }

    QCoro::Task<backend::BackendResult<std::optional<domain::Product>>>
    findProduct(backend::DeviceCredentials credentials, QString barcode) override {
        (void)credentials;
        productQueries.push_back(barcode);
        if (!productGates.empty()) {
            const Gate gate = productGates.front();
            productGates.pop_front();
            co_await gate->future();
        }
        auto answer = productAnswer;
        co_return answer;
    }

    QCoro::Task<backend::BackendResult<std::vector<backend::SaleHistoryRow>>>
    listSales(backend::DeviceCredentials credentials, std::optional<QString> before,
              std::optional<QString> beforeId) override {
        (void)credentials;
        historyCursors.emplace_back(before, beforeId);
        if (!historyGates.empty()) {
            const Gate gate = historyGates.front();
            historyGates.pop_front();
            co_await gate->future();
        }
        if (!historyPages.empty()) {
            auto page = historyPages.front();
            historyPages.pop_front();
            co_return page;
        }
        co_return std::vector<backend::SaleHistoryRow>{};
    }

    QCoro::Task<backend::BackendResult<backend::RpcAnswer>>
    reverseSale(backend::DeviceCredentials credentials, QString saleId, QString reason) override {
        (void)credentials;
        reversals.emplace_back(saleId, reason);
        auto answer = reverseAnswer;
        co_return answer;
    }

    QCoro::Task<backend::BackendResult<backend::RpcAnswer>>
    cancelSaleRequest(backend::DeviceCredentials credentials, QString idempotencyKey) override {
        (void)credentials;
        cancelledKeys.push_back(idempotencyKey);
        auto answer = cancelAnswer;
        co_return answer;
    }

    backend::BackendResult<backend::DeviceCredentials> pairAnswer =
        std::unexpected(backend::BackendError{.code = "P0001", .message = "Invalid pair code"});
    backend::BackendResult<domain::BootstrapData> bootstrapAnswer;
    backend::BackendResult<std::vector<domain::Customer>> searchAnswer;
    /// Answered in turn before searchAnswer.
    std::deque<backend::BackendResult<std::vector<domain::Customer>>> searchAnswers;
    backend::BackendResult<std::optional<domain::Product>> productAnswer;
    std::deque<Gate> bootstrapGates;
    std::deque<Gate> searchGates;
    std::deque<Gate> productGates;
    std::deque<Gate> historyGates;
    std::deque<backend::BackendResult<std::vector<backend::SaleHistoryRow>>> historyPages;
    backend::BackendResult<backend::RpcAnswer> reverseAnswer = backend::RpcAnswer{};
    backend::BackendResult<backend::RpcAnswer> cancelAnswer =
        backend::RpcAnswer{state::Json{{"cancelled", true}}};

    std::vector<QString> pairCodes;
    std::vector<QString> searchQueries;
    std::vector<std::optional<QString>> searchAfter;
    std::vector<QString> productQueries;
    std::vector<std::pair<std::optional<QString>, std::optional<QString>>> historyCursors;
    std::vector<std::pair<QString, QString>> reversals;
    std::vector<QString> cancelledKeys;
    int bootstrapCalls = 0;
};

/// The queue's backend: records what it is sent under the sale's key and
/// answers checks from that record. Sends can be refused, or recorded with
/// their answer lost on the way back; checks can be held at a gate.
class FakeSaleBackend final : public state::SaleBackend {
public:
    QCoro::Task<backend::BackendResult<std::optional<state::SaleResult>>>
    check(backend::DeviceCredentials credentials, std::string idempotencyKey) override {
        (void)credentials;
        ++checks;
        if (!checkGates.empty()) {
            const Gate gate = checkGates.front();
            checkGates.pop_front();
            co_await gate->future();
        }
        if (failingChecks > 0) {
            --failingChecks;
            co_return std::unexpected(backend::BackendError{.code = "", .message = "timeout"});
        }
        const auto found = recorded.find(idempotencyKey);
        co_return found == recorded.end() ? std::optional<state::SaleResult>() : found->second;
    }

    QCoro::Task<backend::BackendResult<state::SaleResult>>
    send(backend::DeviceCredentials credentials, state::Json sale) override {
        (void)credentials;
        ++sends;
        sent.push_back(sale);
        if (!sendGates.empty()) {
            const Gate gate = sendGates.front();
            sendGates.pop_front();
            co_await gate->future();
        }
        if (!refusals.empty()) {
            backend::BackendError refusal = refusals.front();
            refusals.pop_front();
            co_return std::unexpected(std::move(refusal));
        }
        const std::string key = sale.at("idempotencyKey").get<std::string>();
        if (recorded.contains(key))
            co_return std::unexpected(
                backend::BackendError{.code = "23505", .message = "duplicate key value"});
        recorded[key] = result;
        if (lostAnswers > 0) {
            --lostAnswers;
            co_return std::unexpected(backend::BackendError{.code = "", .message = "timeout"});
        }
        // Copied: a task's promise moves from the lvalue it is given, which
        // would leave the next send answering an empty status.
        state::SaleResult answer = result;
        co_return answer;
    }

    int checks = 0;
    int sends = 0;
    std::deque<Gate> checkGates;
    std::deque<Gate> sendGates;
    /// Next checks time out.
    int failingChecks = 0;
    /// What a recorded sale comes back as.
    state::SaleResult result{.status = "processed", .points = 9, .redeemed_points = 0};
    /// Next sends refused with these, nothing recorded.
    std::deque<backend::BackendError> refusals;
    /// Next sends recorded, but their answers never arrive.
    int lostAnswers = 0;
    std::map<std::string, state::SaleResult> recorded;
    std::vector<state::Json> sent;
};

/// The offer procedures, answered per procedure from scripts; a call can be
/// held at a gate. Nothing recorded answers null to a result check.
class FakeOfferBackend final : public state::OfferBackend {
public:
    using Answer = backend::BackendResult<state::OfferResult>;

    QCoro::Task<Answer> callOfferProcedure(backend::DeviceCredentials credentials,
                                           backend::OfferProcedure procedure,
                                           state::Json parameters) override {
        (void)credentials;
        calls.emplace_back(procedure, parameters);
        if (auto held = gates.find(procedure); held != gates.end() && !held->second.empty()) {
            const Gate gate = held->second.front();
            held->second.pop_front();
            co_await gate->future();
        }
        auto& queued = answers[procedure];
        if (!queued.empty()) {
            Answer answer = queued.front();
            queued.pop_front();
            co_return answer;
        }
        if (const auto found = standing.find(procedure); found != standing.end()) {
            Answer answer = found->second;
            co_return answer;
        }
        Answer fallback = procedure == backend::OfferProcedure::GetResult
                              ? Answer(state::OfferResult{state::Json(nullptr)})
                              : Answer(state::OfferResult{state::Json{{"status", "confirmed"}}});
        co_return fallback;
    }

    [[nodiscard]] int count(backend::OfferProcedure procedure) const {
        return static_cast<int>(std::ranges::count(calls, procedure, &Call::first));
    }

    using Call = std::pair<backend::OfferProcedure, state::Json>;
    std::vector<Call> calls;
    /// Answered in turn, then `standing` answers every further call.
    std::map<backend::OfferProcedure, std::deque<Answer>> answers;
    std::map<backend::OfferProcedure, Answer> standing;
    std::map<backend::OfferProcedure, std::deque<Gate>> gates;
};

class MemoryLocaleStore final : public LocaleStore {
public:
    [[nodiscard]] std::optional<QString> read() const override { return stored; }
    void write(const QString& word) override { stored = word; }
    std::optional<QString> stored;
};

inline backend::DeviceCredentials pairedRegister() {
    return {.deviceId = "device-1",
            .deviceToken = "token-1",
            .merchantId = "merchant-1",
            .deviceLabel = "Front till",
            .merchantName = "Corner Shop"};
}

inline domain::BootstrapData corner(std::string name = "Corner Shop") {
    domain::BootstrapData data;
    data.merchant = {
        .id = "merchant-1", .name = std::move(name), .active = true, .currency = "ILS"};
    data.products = {{.id = "p-1",
                      .barcode = "7290000000019",
                      .name = "Bread",
                      .nameAr = "خبز",
                      .priceMinor = 900,
                      .currency = "ILS"}};
    data.rule = {.currency = "ILS",
                 .currencyMinorDigits = 2,
                 .enabled = true,
                 .pointsPerCurrencyUnit = 1,
                 .maxPointsPerTransaction = 500,
                 .version = 3};
    return data;
}

/// A register controller over the real stores, on a fake host, backend,
/// clock, network and window.
struct RegisterHarness {
    RegisterHarness() {
        backend.bootstrapAnswer = corner();
        backend.searchAnswer = std::vector<domain::Customer>{};
    }
    RegisterHarness(const RegisterHarness&) = delete;
    RegisterHarness& operator=(const RegisterHarness&) = delete;
    ~RegisterHarness() {
        if (audit)
            audit->finish();
    }

    /// Stores credentials as the host would hold them.
    void storeCredentials(const backend::DeviceCredentials& record) {
        host.credentials = state::Json(record).dump();
    }

    /// Builds the controller and starts it; `withHost` false runs it as a
    /// preview without the native host.
    RegisterController& start(bool withHost = true) {
        RegisterServices services =
            servicesWith(withHost ? &host : nullptr, withHost ? &events : nullptr);
        controller = std::make_unique<RegisterController>(std::move(services));
        audit = std::make_unique<ChangeAudit>(*controller);
        QObject::connect(controller.get(), &RegisterController::changed,
                         [this](RegisterFields fields) {
                             audit->announced(fields);
                             changes.push_back(fields);
                         });
        controller->start();
        settle();
        return *controller;
    }

    /// This harness's seams, with the given host and events (null: none).
    [[nodiscard]] RegisterServices servicesWith(state::HostBridge* hostBridge,
                                                state::HostEvents* hostEvents) {
        return RegisterServices{.host = hostBridge,
                                .events = hostEvents,
                                .appVersion = [] { return std::optional<QString>("0.3.18"); },
                                .backend = backend,
                                .queue = queue,
                                .attempts = attempts,
                                .offers = offers,
                                .drafts = drafts,
                                .catalogue = catalogue,
                                .credentials = credentials,
                                .localeStore = locale,
                                .uuids = uuids,
                                .scheduler = scheduler,
                                .reachability = reachability,
                                .focus = focus,
                                .keys = keys};
    }

    [[nodiscard]] const RegisterState& state() const { return controller->state(); }

    QTemporaryDir dir;
    FakeScheduler scheduler;
    FakeHost host;
    FakeReachability reachability;
    FakeWindowFocus focus;
    FakeWindowKeys keys;
    FakeHostEvents events;
    CountingUuids uuids;
    FakeRegisterBackend backend;
    FakeSaleBackend saleBackend;
    FakeOfferBackend offers;
    MemoryLocaleStore locale;
    state::TerminalSaleStore saleStore{&host};
    state::SaleQueue queue{saleStore, saleBackend};
    state::OfferAttemptStore attempts{&host};
    state::DraftStore drafts{&host};
    state::CatalogueCache catalogue{
        dir.filePath("settings.json"), [this] {
            return std::chrono::time_point_cast<std::chrono::milliseconds>(scheduler.wallNow());
        }};
    state::CredentialAccess credentials{&host};
    std::unique_ptr<RegisterController> controller;
    std::unique_ptr<ChangeAudit> audit;
    std::vector<RegisterFields> changes;
};

} // namespace revodivi::ui::testing
