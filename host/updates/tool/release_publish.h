#pragma once

#include <QString>
#include <QStringList>

#include <expected>

namespace revodivi::host::release {

struct PackageOptions {
    QString bundle;
    QString version;
    QString secretKey;
    /// The publisher's minisign public key; the signature is checked with it
    /// before anything is published.
    QString publicKey;
    QString backendUrl;
    QString storageDir;
    QString notes;
    QString pubDate;
    /// Manifest platform keys the archive is published under; not empty.
    QStringList platforms;
    bool legacy = false;
    QString minisign;
};

struct PublishedRelease {
    QString archive;
    QString manifest;
    QString url;
};

/// Packs the bundle, signs it with the release's version and platforms in
/// the trusted comment (see ReleaseComment) and publishes it into
/// <storage>/velto-terminal-updates/production/.
///
/// The live release is not touched until the new one is complete: the
/// archive is made and signed in a staging folder the storage does not
/// serve, verified with the public key, then moved into the public folder
/// under a name no earlier release used, and the manifest is replaced in one
/// rename last. A run that fails leaves the live manifest and archive as
/// they were and no file of its own behind.
[[nodiscard]] std::expected<PublishedRelease, QString> package(const PackageOptions& options);

} // namespace revodivi::host::release
