#pragma once

#include "gateway/manifest_file.h"
#include "gateway/release_state.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace revodivi::gateway {

// What became of the releases of one pass, to record in the database.
struct PublicationOutcome {
    std::vector<std::int64_t> ids;
    std::optional<std::string> error;
};

// Puts releases out: serves the newest manifest and only then announces the
// releases terminals have not heard of, so a terminal that checks on the
// announcement finds the new manifest. A gateway without storage only
// announces.
class ReleasePublisher {
public:
    using Announce = std::function<void(const std::string& version)>;

    // `currentVersion`: the manifest to serve while no release was
    // published, so that a terminal of that version finds itself current;
    // empty for none.
    ReleasePublisher(std::optional<ManifestFile> manifest, QString currentVersion,
                     Announce announce);

    // The newest release id seen so far; nullopt before the first pass.
    [[nodiscard]] std::optional<std::int64_t> lastSeenId() const { return m_lastSeenId; }
    // One pass over what the database holds. The outcome names the releases
    // this gateway put out or failed to (none when it has no storage).
    [[nodiscard]] PublicationOutcome publish(const ReleaseState& state);

private:
    [[nodiscard]] std::optional<nlohmann::ordered_json>
    manifestToServe(const ReleaseState& state) const;
    static void reportFailure(const ReleaseState& state, const std::string& error);

    std::optional<ManifestFile> m_manifest;
    QString m_currentVersion;
    Announce m_announce;
    std::optional<std::int64_t> m_lastSeenId;
    std::set<std::int64_t> m_announced;
};

} // namespace revodivi::gateway
