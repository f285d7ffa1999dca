#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace revodivi::gateway {

struct ReleaseRef {
    std::int64_t id = 0;
    std::string version;
};

// What revodivi.releases_to_publish answered: the manifest to serve and the
// releases to announce.
struct ReleaseState {
    // The newest release id recorded, failed or not; 0 when there is none.
    std::int64_t lastId = 0;
    // The newest release that did not fail, with its manifest.
    std::optional<ReleaseRef> newest;
    nlohmann::ordered_json newestManifest;
    // Releases to announce, oldest first.
    std::vector<ReleaseRef> fresh;
};

[[nodiscard]] std::expected<ReleaseState, std::string> parseReleaseState(const std::string& text);

} // namespace revodivi::gateway
