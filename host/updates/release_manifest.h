#pragma once

#include "host/updates/semantic_version.h"

#include <nlohmann/json.hpp>

#include <QString>
#include <QStringList>
#include <QUrl>

#include <expected>
#include <optional>

namespace revodivi::host {

/// The archive of one platform: where to fetch it and its minisign
/// signature (base64 of the whole signature file).
struct PlatformRelease {
    QUrl url;
    QString signature;
};

/// The JSON document the publisher serves at the update endpoint.
struct ReleaseManifest {
    QString versionText;
    SemanticVersion version;
    std::optional<QString> notes;
    std::optional<QString> pubDate;
    nlohmann::ordered_json raw;
};

/// Reads the manifest's own fields. Platform entries are looked at only once
/// the version is known to be newer, so a manifest for an older release is
/// never rejected for its entries.
[[nodiscard]] std::expected<ReleaseManifest, QString> parseReleaseManifest(const QByteArray& body);

/// The archive for the first of `platformKeys` that "platforms" holds, or the
/// top-level "url" and "signature" when the manifest has no "platforms".
[[nodiscard]] std::expected<PlatformRelease, QString>
selectPlatformRelease(const ReleaseManifest& manifest, const QStringList& platformKeys);

} // namespace revodivi::host
