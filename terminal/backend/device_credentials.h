#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace revodivi::backend {

/// The register's identity at the backend. `deviceToken` is a secret: it is
/// sent only as a procedure argument and never logged.
struct DeviceCredentials {
    std::string deviceId;
    std::string deviceToken;
    std::string merchantId;
    std::string deviceLabel;
    /// Absent right after pairing; set once the backend confirmed the name.
    std::optional<std::string> merchantName;

    friend bool operator==(const DeviceCredentials&, const DeviceCredentials&) = default;
};

/// Members in the order deviceId, deviceToken, merchantId, deviceLabel,
/// then merchantName when set.
void to_json(nlohmann::ordered_json& json, const DeviceCredentials& credentials);
/// Lenient: members that are absent or not text read as empty.
void from_json(const nlohmann::ordered_json& json, DeviceCredentials& credentials);

} // namespace revodivi::backend
