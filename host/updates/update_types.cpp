#include "host/updates/update_types.h"

namespace revodivi::host {

nlohmann::ordered_json toJson(const UpdateDescription& description) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["rid"] = description.rid;
    json["currentVersion"] = description.currentVersion.toStdString();
    json["version"] = description.version.toStdString();
    if (description.date)
        json["date"] = description.date->toStdString();
    if (description.body)
        json["body"] = description.body->toStdString();
    json["rawJson"] = description.rawJson;
    return json;
}

nlohmann::ordered_json toJson(const DownloadEvent& event) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    switch (event.kind) {
    case DownloadEvent::Kind::Started: {
        json["event"] = "Started";
        nlohmann::ordered_json data = nlohmann::ordered_json::object();
        if (event.contentLength)
            data["contentLength"] = *event.contentLength;
        json["data"] = std::move(data);
        break;
    }
    case DownloadEvent::Kind::Progress:
        json["event"] = "Progress";
        json["data"] = {{"chunkLength", event.chunkLength}};
        break;
    case DownloadEvent::Kind::Finished:
        json["event"] = "Finished";
        break;
    }
    return json;
}

} // namespace revodivi::host
