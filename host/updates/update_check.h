#pragma once

#include "host/updates/release_manifest.h"
#include "host/updates/update_config.h"
#include "host/updates/update_types.h"

#include <QByteArray>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <expected>
#include <optional>

class QNetworkAccessManager;

namespace revodivi::host {

inline constexpr auto kUpdateEndpointStatusFailed =
    "update endpoint did not respond with a successful status code";
inline constexpr auto kUpdateManifestTooLarge =
    "The update manifest is larger than the updater accepts";

/// The largest manifest a check reads. A manifest is a few hundred bytes of
/// versions, addresses and signatures; anything near this is not one.
inline constexpr qint64 kMaxManifestBytes = 64 * 1024;

/// The time limit of a check whose caller gives none.
inline constexpr std::chrono::milliseconds kDefaultCheckTimeout{30000};

/// A newer release and the archive of this platform.
struct FoundRelease {
    ReleaseManifest manifest;
    PlatformRelease release;
};

/// The User-Agent of every updater request: the component and its version.
[[nodiscard]] QByteArray updaterUserAgent(const QString& currentVersion);

/// `headers` with "Accept" (unless the caller set one) and the User-Agent
/// first, so the caller's own headers win.
[[nodiscard]] HttpHeaders updaterHeaders(const QByteArray& accept, const QString& currentVersion,
                                         const HttpHeaders& headers);

/// Asks the endpoint for the manifest. None when the endpoint answers 204 or
/// offers a release that is not strictly newer than the running one. Refuses
/// a manifest past kMaxManifestBytes, at once when its announced length is
/// larger, otherwise as soon as the bytes received pass it.
[[nodiscard]] QCoro::Task<std::expected<std::optional<FoundRelease>, QString>>
checkForRelease(QNetworkAccessManager& network, UpdaterConfig config, CheckOptions options);

} // namespace revodivi::host
