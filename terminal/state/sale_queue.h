#pragma once

#include "terminal/backend/backend_result.h"
#include "terminal/backend/device_credentials.h"
#include "terminal/backend/sale_records.h"
#include "terminal/state/serial_chain.h"

#include <QCoroTask>

#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace revodivi::state {

using backend::BackendError;
using backend::DeviceCredentials;
using backend::SaleResult;
using Json = nlohmann::ordered_json;

/// The queue document: sale objects, oldest first, kept exactly as stored.
using QueueDocument = std::vector<Json>;

template <typename T> using StoreResult = std::expected<T, std::string>;

/// Where the queue document lives.
class SaleStore {
public:
    virtual ~SaleStore() = default;
    [[nodiscard]] virtual QCoro::Task<StoreResult<QueueDocument>> load() = 0;
    [[nodiscard]] virtual QCoro::Task<StoreResult<void>> save(QueueDocument document) = 0;
};

/// Who records sales: asks for a recorded result and sends a sale.
class SaleBackend {
public:
    virtual ~SaleBackend() = default;
    [[nodiscard]] virtual QCoro::Task<backend::BackendResult<std::optional<SaleResult>>>
    check(DeviceCredentials credentials, std::string idempotencyKey) = 0;
    [[nodiscard]] virtual QCoro::Task<backend::BackendResult<SaleResult>>
    send(DeviceCredentials credentials, Json sale) = 0;
};

/// The queued sale with this idempotency key, or null.
[[nodiscard]] const Json* findQueuedSale(const QueueDocument& queue, std::string_view key);

/// True for the backend's refusals (P0001 and the classes 22, 23, 28, 42);
/// false for everything else, whose outcome is unknown.
[[nodiscard]] bool isServerRejection(const BackendError& failure);

/// The write-ahead sale queue and its exactly-once replay. Sales are queued
/// before anything is sent, asked about before they are sent again, and
/// leave the queue only once the backend has confirmed them (or the cashier
/// cancelled them). Every change is a read-modify-write of the stored
/// document on one chain; the in-flight registry keeps two runs from asking
/// about or sending the same sale at once.
class SaleQueue {
public:
    /// A sale's outcome: its result once recorded, or none.
    using ProcessResult = StoreResult<std::optional<SaleResult>>;

    SaleQueue(SaleStore& store, SaleBackend& backend)
        : m_store(store)
        , m_backend(backend) {}

    [[nodiscard]] QCoro::Task<StoreResult<void>> enqueue(Json sale, DeviceCredentials credentials);
    [[nodiscard]] QCoro::Task<StoreResult<QueueDocument>> list();
    /// `explicitRequest`: the cashier asked for this sale (checkout, retry).
    [[nodiscard]] QCoro::Task<ProcessResult> process(DeviceCredentials credentials, Json sale,
                                                     bool explicitRequest = false);
    [[nodiscard]] QCoro::Task<StoreResult<QueueDocument>> flush(DeviceCredentials credentials);
    [[nodiscard]] QCoro::Task<StoreResult<void>> acknowledge(std::string idempotencyKey);
    /// What the backend recorded under a key that is not in the queue: its
    /// result, none when nothing is recorded, or the failure of the question.
    [[nodiscard]] QCoro::Task<backend::BackendResult<std::optional<SaleResult>>>
    recordedResult(DeviceCredentials credentials, std::string idempotencyKey);

private:
    struct Run;

    [[nodiscard]] QCoro::Task<StoreResult<void>>
    mutate(std::function<QueueDocument(QueueDocument)> change);
    [[nodiscard]] QCoro::Task<StoreResult<void>> mark(std::string idempotencyKey,
                                                      std::string reason);
    [[nodiscard]] QCoro::Task<ProcessResult> run(DeviceCredentials credentials, Json sale,
                                                 bool explicitRequest, bool checkingOnly);
    [[nodiscard]] QCoro::Task<ProcessResult> settleFailure(const Json& sale, BackendError failure);

    SaleStore& m_store;
    SaleBackend& m_backend;
    SerialChain m_mutations;
    std::map<std::string, std::shared_ptr<Run>> m_inFlight;
};

} // namespace revodivi::state
