#pragma once

#include "host/credentials/secret_store.h"

#include <QString>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace revodivi::host {

inline constexpr auto kInvalidDeviceCredentials = "Invalid device credentials";
inline constexpr std::size_t kMaxDeviceCredentialsBytes = 16384;

/// The stored credentials text exactly as it was saved; nothing when the
/// terminal is not paired.
[[nodiscard]] std::expected<std::optional<std::string>, QString>
loadDeviceCredentialsBlocking(SecretStore& secrets);

/// Stores `text` byte for byte. Refuses, before the keychain is touched,
/// more than 16,384 bytes or anything but one complete JSON value.
[[nodiscard]] std::expected<void, QString> saveDeviceCredentialsBlocking(SecretStore& secrets,
                                                                         std::string_view text);

/// Removes the stored credentials; succeeds when there were none.
[[nodiscard]] std::expected<void, QString> clearDeviceCredentialsBlocking(SecretStore& secrets);

} // namespace revodivi::host
