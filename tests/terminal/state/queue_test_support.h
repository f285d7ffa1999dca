#pragma once

#include "host/commands/command_host_bridge.h"
#include "host/commands/host_commands.h"
#include "terminal/domain/uuid.h"
#include "terminal/state/sale_queue.h"
#include "terminal/state/terminal_sale_store.h"

#include <QPromise>
#include <QTemporaryDir>

#include <deque>
#include <random>

namespace revodivi::state::testing {

/// The host's real storage commands over a private data directory (the
/// test runs inside a private keyring).
struct RealHost {
    RealHost()
        : RealHost(QString()) {}
    /// Over the files of an earlier host when `directory` is given: a
    /// restart on the same files.
    explicit RealHost(const QString& directory)
        : path(directory.isEmpty() ? dataDir.path() : directory) {}

    QTemporaryDir dataDir;
    QString path;
    core::RevodiviState state;
    host::EventBridge events;
    host::CommandBridge commands{host::buildHostCommands(
        {.state = state, .events = events, .appDataDir = path, .window = nullptr, .restart = {}})};
    host::CommandHostBridge bridge{commands};
    TerminalSaleStore store{&bridge};
};

/// A store that passes through to another but fails chosen saves.
class FailingStore final : public SaleStore {
public:
    explicit FailingStore(SaleStore& inner)
        : m_inner(inner) {}

    QCoro::Task<StoreResult<QueueDocument>> load() override { return m_inner.load(); }
    QCoro::Task<StoreResult<void>> save(QueueDocument document) override {
        if (failSaves > 0) {
            --failSaves;
            co_return std::unexpected(std::string("The disk is full"));
        }
        co_return co_await m_inner.save(std::move(document));
    }

    int failSaves = 0;

private:
    SaleStore& m_inner;
};

/// A backend whose every answer the test decides, and which can hold a check
/// open until the test releases it.
class ScriptedBackend final : public SaleBackend {
public:
    using CheckAnswer = backend::BackendResult<std::optional<SaleResult>>;
    using SendAnswer = backend::BackendResult<SaleResult>;

    std::function<CheckAnswer(const std::string&)> onCheck = [](const std::string&) {
        return CheckAnswer(std::optional<SaleResult>());
    };
    std::function<SendAnswer(const Json&)> onSend = [](const Json&) {
        return SendAnswer(SaleResult{"processed", 7, 0});
    };
    std::vector<std::string> calls;
    std::shared_ptr<QPromise<void>> checkGate;

    QCoro::Task<CheckAnswer> check(DeviceCredentials, std::string key) override {
        calls.push_back("check " + key);
        if (checkGate)
            co_await checkGate->future();
        co_return onCheck(key);
    }

    QCoro::Task<SendAnswer> send(DeviceCredentials, Json sale) override {
        calls.push_back("send " + sale.at("idempotencyKey").get<std::string>());
        co_return onSend(sale);
    }
};

/// New ids from the system's random source, as the terminal makes them.
class SystemUuids final : public domain::UuidSource {
public:
    domain::UuidBytes randomUuidBytes() override {
        domain::UuidBytes bytes;
        for (auto& byte : bytes)
            byte = static_cast<std::uint8_t>(m_random());
        return bytes;
    }

private:
    std::random_device m_random;
};

inline BackendError backendFailure(std::string code, std::string message) {
    return BackendError{
        .code = std::move(code), .message = std::move(message), .details = {}, .hint = {}};
}

inline const DeviceCredentials kRegister{.deviceId = "device-1",
                                         .deviceToken = "token",
                                         .merchantId = "merchant-1",
                                         .deviceLabel = "Till",
                                         .merchantName = {}};

/// A queued-sale object as checkout would hand it over.
inline Json saleObject(const std::string& key, std::int64_t discountMinor = 0) {
    return Json{{"id", "id-" + key},
                {"idempotencyKey", key},
                {"customerCodeOrPhone", "VT-ABC123"},
                {"totalMinor", 1000},
                {"currency", "USD"},
                {"lineItems", Json::array({{{"product_id", "p-1"},
                                            {"barcode", "1"},
                                            {"name", "Tea"},
                                            {"quantity", 1},
                                            {"unit_price_minor", 1000}}})},
                {"occurredAt", "2026-12-15T10:00:00.000Z"},
                {"createdAt", 1765792800000},
                {"status", "pending"},
                {"customerId", "c-1"},
                {"discountMinor", discountMinor},
                {"redemptionId", nullptr}};
}

} // namespace revodivi::state::testing
