#pragma once

#include "host/credentials/secret_store.h"

namespace revodivi::host {

/// The service of every keychain item of the terminal.
inline constexpr auto kKeychainService = "com.velto.revodivi";
inline constexpr auto kDeviceCredentialsAccount = "paired-device";
inline constexpr auto kOfflineQueueKeyAccount = "offline-queue-key";

/// A handle on one generic-password item of the terminal's service. Holding
/// one does not touch the keychain; each call is one keychain operation.
class KeychainEntry {
public:
    [[nodiscard]] std::expected<std::optional<QByteArray>, QString> read() const {
        return m_store->read(m_account);
    }
    [[nodiscard]] std::expected<void, QString> write(const QByteArray& secret) const {
        return m_store->write(m_account, secret);
    }
    [[nodiscard]] std::expected<void, QString> remove() const { return m_store->remove(m_account); }

    [[nodiscard]] const QString& account() const { return m_account; }

private:
    friend std::expected<KeychainEntry, QString> keychainEntry(SecretStore& store,
                                                               const QString& account);
    KeychainEntry(SecretStore& store, QString account)
        : m_store(&store)
        , m_account(std::move(account)) {}

    SecretStore* m_store;
    QString m_account;
};

/// The handle on the item with the given account name in `store`.
[[nodiscard]] std::expected<KeychainEntry, QString> keychainEntry(SecretStore& store,
                                                                  const QString& account);

} // namespace revodivi::host
