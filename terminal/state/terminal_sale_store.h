#pragma once

#include "terminal/backend/backend_client.h"
#include "terminal/state/host_bridge.h"
#include "terminal/state/sale_queue.h"

namespace revodivi::state {

inline constexpr auto kSavedSalesUnreadable = "Saved sales could not be read safely";

/// The queue document in the host's encrypted store. Without the host the
/// queue reads as empty and cannot be written.
class TerminalSaleStore final : public SaleStore {
public:
    explicit TerminalSaleStore(HostBridge* bridge)
        : m_bridge(bridge) {}

    QCoro::Task<StoreResult<QueueDocument>> load() override;
    QCoro::Task<StoreResult<void>> save(QueueDocument document) override;

private:
    HostBridge* m_bridge;
};

/// The stored text as a queue document, or nothing when it is refused as a
/// stored document or any entry lacks the members the engine relies on.
[[nodiscard]] std::optional<QueueDocument> readQueueDocument(std::string_view text);

/// The sale backend over the remote procedures.
class ClientSaleBackend final : public SaleBackend {
public:
    explicit ClientSaleBackend(const backend::BackendClient& client)
        : m_client(client) {}

    QCoro::Task<backend::BackendResult<std::optional<SaleResult>>>
    check(DeviceCredentials credentials, std::string idempotencyKey) override;
    QCoro::Task<backend::BackendResult<SaleResult>> send(DeviceCredentials credentials,
                                                         Json sale) override;

private:
    const backend::BackendClient& m_client;
};

} // namespace revodivi::state
