#pragma once

#include <QByteArray>
#include <QString>

#include <expected>
#include <optional>

namespace revodivi::host {

/// The user's keychain as the host needs it: named generic-password items of
/// the application's service. Platform backends implement it in one file
/// each; tests substitute stores that fail on demand.
///
/// Implementations are called from worker-pool threads and block until the
/// keychain has answered (including any access prompt it shows).
class SecretStore {
public:
    virtual ~SecretStore() = default;

    /// The item's secret data; nothing when no such item exists. Every other
    /// failure is an error text (never containing secret data).
    [[nodiscard]] virtual std::expected<std::optional<QByteArray>, QString>
    read(const QString& account) = 0;

    /// Creates the item, or replaces the data of the existing one.
    [[nodiscard]] virtual std::expected<void, QString> write(const QString& account,
                                                             const QByteArray& secret) = 0;

    /// Deletes the item; an absent item counts as deleted.
    [[nodiscard]] virtual std::expected<void, QString> remove(const QString& account) = 0;
};

/// The keychain backend of this platform, shared by the whole process.
[[nodiscard]] SecretStore& systemSecretStore();

} // namespace revodivi::host
