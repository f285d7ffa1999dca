#include "gateway/release_state.h"

namespace revodivi::gateway {

namespace {

using Json = nlohmann::ordered_json;

std::optional<ReleaseRef> releaseRef(const Json& value) {
    if (!value.is_object() || !value.contains("id") || !value["id"].is_number_integer() ||
        !value.contains("version") || !value["version"].is_string()) {
        return std::nullopt;
    }
    return ReleaseRef{.id = value["id"].get<std::int64_t>(),
                      .version = value["version"].get<std::string>()};
}

} // namespace

std::expected<ReleaseState, std::string> parseReleaseState(const std::string& text) {
    const Json parsed = Json::parse(text, nullptr, false);
    const std::unexpected<std::string> malformed("the database's list of releases is malformed");
    if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("last_id") ||
        !parsed["last_id"].is_number_integer() || !parsed.contains("fresh") ||
        !parsed["fresh"].is_array()) {
        return malformed;
    }
    ReleaseState state;
    state.lastId = parsed["last_id"].get<std::int64_t>();
    if (const auto newest = parsed.find("newest"); newest != parsed.end() && !newest->is_null()) {
        state.newest = releaseRef(*newest);
        if (!state.newest || !newest->contains("manifest") || !(*newest)["manifest"].is_object()) {
            return malformed;
        }
        state.newestManifest = (*newest)["manifest"];
    }
    for (const Json& entry : parsed["fresh"]) {
        auto release = releaseRef(entry);
        if (!release) {
            return malformed;
        }
        state.fresh.push_back(std::move(*release));
    }
    return state;
}

} // namespace revodivi::gateway
