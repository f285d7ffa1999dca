#include "terminal/backend/device_credentials.h"

#include "terminal/domain/json_fields.h"

namespace revodivi::backend {

void to_json(nlohmann::ordered_json& json, const DeviceCredentials& credentials) {
    json = {{"deviceId", credentials.deviceId},
            {"deviceToken", credentials.deviceToken},
            {"merchantId", credentials.merchantId},
            {"deviceLabel", credentials.deviceLabel}};
    if (credentials.merchantName)
        json["merchantName"] = *credentials.merchantName;
}

void from_json(const nlohmann::ordered_json& json, DeviceCredentials& credentials) {
    credentials.deviceId = domain::readText(json, "deviceId");
    credentials.deviceToken = domain::readText(json, "deviceToken");
    credentials.merchantId = domain::readText(json, "merchantId");
    credentials.deviceLabel = domain::readText(json, "deviceLabel");
    credentials.merchantName = domain::readOptionalText(json, "merchantName");
}

} // namespace revodivi::backend
