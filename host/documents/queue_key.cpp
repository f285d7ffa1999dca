#include "host/documents/queue_key.h"

#include "host/credentials/keychain_entry.h"
#include "host/documents/system_random.h"

#include <cstring>

namespace revodivi::host {

namespace {

std::expected<SecretBytes, QString> createKey(const KeychainEntry& entry) {
    auto key = SecretBytes::allocate(kQueueKeyBytes);
    if (!key)
        return key;
    if (auto filled = fillRandom(key->data(), key->size()); !filled)
        return std::unexpected(filled.error());
    QByteArray stored(reinterpret_cast<const char*>(key->data()),
                      static_cast<qsizetype>(key->size()));
    auto written = entry.write(stored);
    wipe(stored);
    if (!written)
        return std::unexpected(written.error());
    return key;
}

} // namespace

std::expected<SecretBytes, QString> queueKey(SecretStore& secrets) {
    auto entry = keychainEntry(secrets, QLatin1String(kOfflineQueueKeyAccount));
    if (!entry)
        return std::unexpected(entry.error());
    auto stored = entry->read();
    if (!stored)
        return std::unexpected(stored.error());
    if (!stored->has_value())
        return createKey(*entry);

    QByteArray& bytes = **stored;
    if (static_cast<std::size_t>(bytes.size()) != kQueueKeyBytes) {
        wipe(bytes);
        return std::unexpected(QString::fromLatin1(kInvalidOfflineQueueKey));
    }
    auto key = SecretBytes::allocate(kQueueKeyBytes);
    if (key)
        std::memcpy(key->data(), bytes.constData(), kQueueKeyBytes);
    wipe(bytes);
    return key;
}

} // namespace revodivi::host
