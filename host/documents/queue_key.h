#pragma once

#include "host/credentials/secret_bytes.h"
#include "host/credentials/secret_store.h"

namespace revodivi::host {

inline constexpr auto kInvalidOfflineQueueKey = "Invalid offline queue key";
inline constexpr std::size_t kQueueKeyBytes = 32;

/// The documents' key from the keychain item "offline-queue-key", created
/// from the system random source when the item does not exist. A stored key
/// of any other length is refused and left as it is. Callers hold QUEUE_IO,
/// so two first-time callers cannot both create a key.
[[nodiscard]] std::expected<SecretBytes, QString> queueKey(SecretStore& secrets);

} // namespace revodivi::host
