#include "host/credentials/keychain_entry.h"

namespace revodivi::host {

std::expected<KeychainEntry, QString> keychainEntry(SecretStore& store, const QString& account) {
    // An item without an account would match every item of the service.
    if (account.isEmpty())
        return std::unexpected(QStringLiteral("A keychain item needs an account name"));
    return KeychainEntry(store, account);
}

} // namespace revodivi::host
