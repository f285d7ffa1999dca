#pragma once

#include "host/updates/downloaded_archive.h"
#include "host/updates/release_manifest.h"
#include "host/updates/update_config.h"
#include "host/updates/update_types.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <expected>
#include <memory>

class QNetworkAccessManager;

namespace revodivi::host {

inline constexpr auto kUpdateArchiveTooLarge =
    "The update archive is larger than the updater accepts";

/// The archive of a release found by a check, and the version its manifest
/// names, which the archive's signature must name too.
struct ReleaseArchive {
    SemanticVersion version;
    PlatformRelease archive;
};

/// The downloaded archive whose signature held. (A struct of its own: g++ 12
/// cannot make a task of std::expected of some types, whose comparison
/// operators recurse.)
struct VerifiedArchive {
    std::shared_ptr<const DownloadedArchive> file;
};

/// Streams the archive of `release` into a new file (owner-only) in the
/// configured download folder, reporting Started, every Progress chunk and
/// Finished, then verifies the file on the thread pool (verifyReleaseArchive:
/// the release key, this release's version and one of this build's platform
/// keys). Refuses, before any request, an address the transport rule
/// refuses, and an archive past the configured size: at once when the
/// announced length is too large, otherwise as soon as the bytes received
/// pass it. Every failure removes the file.
[[nodiscard]] QCoro::Task<std::expected<VerifiedArchive, QString>>
downloadRelease(QNetworkAccessManager& network, UpdaterConfig config, ReleaseArchive release,
                DownloadOptions options, DownloadProgress progress);

} // namespace revodivi::host
