#include "host/credentials/device_credentials.h"

#include "core/json_text.h"
#include "core/utf8.h"
#include "host/credentials/keychain_entry.h"

namespace revodivi::host {

namespace {

std::expected<KeychainEntry, QString> credentialsEntry(SecretStore& secrets) {
    return keychainEntry(secrets, QLatin1String(kDeviceCredentialsAccount));
}

} // namespace

std::expected<std::optional<std::string>, QString>
loadDeviceCredentialsBlocking(SecretStore& secrets) {
    auto entry = credentialsEntry(secrets);
    if (!entry)
        return std::unexpected(entry.error());
    auto stored = entry->read();
    if (!stored)
        return std::unexpected(stored.error());
    if (!stored->has_value())
        return std::optional<std::string>();
    std::string text = (*stored)->toStdString();
    if (!core::isValidUtf8(text))
        return std::unexpected(QStringLiteral("The stored device credentials are not valid UTF-8"));
    return std::optional<std::string>(std::move(text));
}

std::expected<void, QString> saveDeviceCredentialsBlocking(SecretStore& secrets,
                                                           std::string_view text) {
    if (text.size() > kMaxDeviceCredentialsBytes || !core::isOneJsonValue(text))
        return std::unexpected(QString::fromLatin1(kInvalidDeviceCredentials));
    auto entry = credentialsEntry(secrets);
    if (!entry)
        return std::unexpected(entry.error());
    return entry->write(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

std::expected<void, QString> clearDeviceCredentialsBlocking(SecretStore& secrets) {
    auto entry = credentialsEntry(secrets);
    if (!entry)
        return std::unexpected(entry.error());
    return entry->remove();
}

} // namespace revodivi::host
