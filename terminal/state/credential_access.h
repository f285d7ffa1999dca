#pragma once

#include "terminal/backend/device_credentials.h"
#include "terminal/state/host_bridge.h"
#include "terminal/state/sale_queue.h"
#include "terminal/state/serial_chain.h"

#include <QCoroTask>

#include <optional>
#include <string>

namespace revodivi::state {

/// Stored device credentials that cannot be read safely: not JSON, nested
/// too deeply, or holding a number beyond a double. A fixed text: the
/// parser's own message quotes the text it stopped at, which may be the
/// token.
inline constexpr auto kUnreadableCredentials = "Saved device credentials are not valid JSON";

/// The terminal's only way to the device credentials in the host's keychain.
/// Every access with the host goes through one chain of its own, so a save,
/// a load and a clear never overlap. Without the host (a null bridge) there
/// are no credentials and none can be saved.
class CredentialAccess {
public:
    explicit CredentialAccess(HostBridge* bridge)
        : m_bridge(bridge) {}

    /// The stored record as the host returns it (members unchecked), or none
    /// when nothing, an empty text or JSON null is stored.
    [[nodiscard]] QCoro::Task<StoreResult<std::optional<DeviceCredentials>>> loadCredentials();
    /// Stores the record as compact JSON, its text made now.
    [[nodiscard]] QCoro::Task<StoreResult<void>> saveCredentials(const DeviceCredentials& record);
    [[nodiscard]] QCoro::Task<StoreResult<void>> clearCredentials();

private:
    [[nodiscard]] QCoro::Task<StoreResult<void>> saveText(std::string text);

    HostBridge* m_bridge;
    SerialChain m_access;
};

} // namespace revodivi::state
