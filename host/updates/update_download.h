#pragma once

#include "host/updates/release_manifest.h"
#include "host/updates/update_types.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <expected>

class QNetworkAccessManager;

namespace revodivi::host {

/// The archive bytes whose signature held. (A struct of its own: g++ 12
/// cannot make a task of std::expected<QByteArray, ...>, whose comparison
/// operators recurse.)
struct VerifiedArchive {
    QByteArray bytes;
};

/// Fetches the archive of `release` into memory, reporting Started, every
/// Progress chunk and Finished, then checks its signature against
/// `publicKey`. Nothing touches the disk; the bytes are returned only when
/// the signature holds.
[[nodiscard]] QCoro::Task<std::expected<VerifiedArchive, QString>>
downloadRelease(QNetworkAccessManager& network, PlatformRelease release, QString publicKey,
                QString currentVersion, DownloadOptions options, DownloadProgress progress);

} // namespace revodivi::host
