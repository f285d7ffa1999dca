#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtGlobal>

#include <chrono>
#include <expected>
#include <filesystem>

namespace revodivi::host {

inline constexpr auto kApplicationBundleName = "VELTO Revodivi.app";
inline constexpr auto kUpdateBucket = "velto-terminal-updates";
inline constexpr auto kUpdateManifestObject = "production/latest.json";

/// The largest archive a download accepts. A bundle is a few hundred
/// megabytes at most; a server that sends more is broken or hostile, and the
/// disk of a till is small.
inline constexpr qint64 kMaxUpdateArchiveBytes = 512LL * 1024 * 1024;

/// How long an update request may go without receiving anything (the
/// answer's head or a piece of its body) before it is given up.
inline constexpr std::chrono::milliseconds kUpdateStallLimit{30000};

inline constexpr auto kUpdateArchiveNotHttps = "The update archive address must use HTTPS";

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
    /// Where downloads are kept until they are installed or released; empty
    /// means the system's temporary folder.
    std::filesystem::path downloadDirectory;
    /// Archives larger than this are refused.
    qint64 maxArchiveBytes = kMaxUpdateArchiveBytes;
    /// How long a check or a download may receive nothing before it fails
    /// (see HttpGetRequest::stallLimit); tests shorten it.
    std::chrono::milliseconds stallLimit = kUpdateStallLimit;
};

/// The configuration of this build: its version, its platform keys for
/// `packageKind` (e.g. "app", or empty when the build records none), the
/// running executable's bundle and the application's cache for downloads.
[[nodiscard]] UpdaterConfig makeUpdaterConfig(const QString& endpoint, const QString& publicKey,
                                              const QString& packageKind);

/// Whether the updater may fetch from `url`: HTTPS only, except that builds
/// with REVODIVI_DEVELOPMENT also accept plain HTTP to a loopback host, for a
/// local backend. One rule for the manifest and the archive, so a release
/// cannot be fetched over a weaker channel than its description.
[[nodiscard]] bool isAllowedUpdateTransport(const QUrl& url);

/// Refuses an endpoint that is not acceptable (isAllowedUpdateTransport).
[[nodiscard]] std::expected<void, QString> validateUpdateEndpoint(const QUrl& endpoint);

/// Refuses an archive address that is not acceptable
/// (isAllowedUpdateTransport), with kUpdateArchiveNotHttps.
[[nodiscard]] std::expected<void, QString> validateUpdateArchiveUrl(const QUrl& url);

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
