#include "gateway/release_publisher.h"

#include <QTextStream>

namespace revodivi::gateway {

ReleasePublisher::ReleasePublisher(std::optional<ManifestFile> manifest, QString currentVersion,
                                   Announce announce)
    : m_manifest(std::move(manifest))
    , m_currentVersion(std::move(currentVersion))
    , m_announce(std::move(announce)) {}

std::optional<nlohmann::ordered_json>
ReleasePublisher::manifestToServe(const ReleaseState& state) const {
    // An unchanged list leaves the file alone: whoever wrote it last (the
    // release tool writes it too) stays in charge of it.
    if (state.fresh.empty() && m_manifest->exists()) {
        return std::nullopt;
    }
    if (state.newest) {
        return state.newestManifest;
    }
    if (!m_currentVersion.isEmpty()) {
        return nlohmann::ordered_json{{"version", m_currentVersion.toStdString()}};
    }
    return std::nullopt;
}

void ReleasePublisher::reportFailure(const ReleaseState& state, const std::string& error) {
    std::string versions;
    for (const ReleaseRef& release : state.fresh) {
        versions += (versions.empty() ? "" : ", ") + release.version;
    }
    QTextStream(stderr) << "revodivi-gateway: "
                        << QString::fromStdString(versions.empty()
                                                      ? "no release manifest is served"
                                                      : "release " + versions + " not published")
                        << ": " << QString::fromStdString(error) << '\n';
}

PublicationOutcome ReleasePublisher::publish(const ReleaseState& state) {
    m_lastSeenId = state.lastId;
    PublicationOutcome outcome;
    if (m_manifest) {
        for (const ReleaseRef& release : state.fresh) {
            outcome.ids.push_back(release.id);
        }
        if (const auto manifest = manifestToServe(state)) {
            const auto written =
                m_manifest->write(QByteArray::fromStdString(manifest->dump(2)) + '\n');
            if (!written) {
                outcome.error = "the release manifest could not be written: " + written.error();
                reportFailure(state, *outcome.error);
                return outcome;
            }
        }
    }
    for (const ReleaseRef& release : state.fresh) {
        if (m_announced.insert(release.id).second) {
            m_announce(release.version);
        }
    }
    return outcome;
}

} // namespace revodivi::gateway
