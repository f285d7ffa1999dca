#pragma once

#include "terminal/state/host_bridge.h"
#include "terminal/state/register_draft.h"
#include "terminal/state/sale_queue.h"
#include "terminal/state/serial_chain.h"

#include <QCoroTask>

#include <optional>
#include <string>

namespace revodivi::state {

/// The register draft in the host's encrypted store. Writes are chained so
/// that they reach the host in the order of the changes; each write's text is
/// made when it is called. Loads are not chained. Without the host there is
/// no draft and writes do nothing.
class DraftStore {
public:
    explicit DraftStore(HostBridge* bridge)
        : m_bridge(bridge) {}

    /// The stored draft for these credentials, or none; fails with the host's
    /// failure, the parse failure, "Invalid saved register draft" for a
    /// document the stored-document reader refuses, or the text of the first
    /// check the stored draft fails.
    [[nodiscard]] QCoro::Task<StoreResult<std::optional<RegisterDraft>>>
    loadDraft(std::optional<DeviceCredentials> credentials);
    /// Stores the one-element document for `fields`; refuses, writing
    /// nothing, a draft the load would refuse, with the load's failure text.
    [[nodiscard]] QCoro::Task<StoreResult<void>> writeDraft(const RegisterDraft& fields);
    /// Stores `[]`: no sale open.
    [[nodiscard]] QCoro::Task<StoreResult<void>> clearDraft();

private:
    [[nodiscard]] QCoro::Task<StoreResult<void>> writeDocument(std::string text);

    HostBridge* m_bridge;
    SerialChain m_writes;
};

} // namespace revodivi::state
