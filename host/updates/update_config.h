#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <expected>
#include <filesystem>

namespace revodivi::host {

inline constexpr auto kApplicationBundleName = "VELTO Revodivi.app";
inline constexpr auto kUpdateBucket = "velto-terminal-updates";
inline constexpr auto kUpdateManifestObject = "production/latest.json";

/// How the updater is set up for this build.
struct UpdaterConfig {
    /// The release manifest's URL (HTTPS; see validateUpdateEndpoint).
    QUrl endpoint;
    /// Base64 of the whole minisign public-key file of the publisher.
    QString publicKey;
    /// The running version; releases must be strictly newer.
    QString currentVersion;
    /// Manifest platform keys tried in order.
    QStringList platformKeys;
    /// The bundle an install replaces; empty means the bundle the running
    /// executable belongs to. Tests point it at a directory of their own.
    std::filesystem::path installedBundle;
};

/// The configuration of this build: its version, its platform keys for
/// `packageKind` (e.g. "app", or empty when the build records none) and the
/// running executable's bundle.
[[nodiscard]] UpdaterConfig makeUpdaterConfig(const QString& endpoint, const QString& publicKey,
                                              const QString& packageKind);

/// Refuses an endpoint that is not HTTPS. Builds with REVODIVI_DEVELOPMENT
/// also accept plain HTTP to a loopback host, for a local backend.
[[nodiscard]] std::expected<void, QString> validateUpdateEndpoint(const QUrl& endpoint);

/// "<os>-<arch>-<kind>" then "<os>-<arch>"; only the latter without a kind.
[[nodiscard]] QStringList platformKeys(const QString& os, const QString& arch,
                                       const QString& packageKind);

/// platformKeys() for the operating system and architecture of this build.
[[nodiscard]] QStringList platformKeysForThisBuild(const QString& packageKind);

/// The application bundle the running executable belongs to: on macOS the
/// ".app" around Contents/MacOS, elsewhere the executable's own directory,
/// which must be named like one. A terminal run from anywhere else (a build
/// tree) has no bundle to replace.
[[nodiscard]] std::expected<std::filesystem::path, QString> runningApplicationBundle();

} // namespace revodivi::host
