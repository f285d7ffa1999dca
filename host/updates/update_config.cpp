#include "host/updates/update_config.h"

#include "revodivi/build_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QStandardPaths>

namespace revodivi::host {

namespace {

QString thisOperatingSystem() {
#if defined(Q_OS_MACOS)
    return QStringLiteral("darwin");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("linux");
#elif defined(Q_OS_WIN)
    return QStringLiteral("windows");
#else
    return QStringLiteral("unknown");
#endif
}

QString thisArchitecture() {
#if defined(__x86_64__) || defined(_M_X64)
    return QStringLiteral("x86_64");
#elif defined(__aarch64__) || defined(_M_ARM64)
    return QStringLiteral("aarch64");
#elif defined(__i386__) || defined(_M_IX86)
    return QStringLiteral("i686");
#elif defined(__arm__)
    return QStringLiteral("armv7");
#else
    return QStringLiteral("unknown");
#endif
}

#ifdef REVODIVI_DEVELOPMENT
bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}
#endif

/// The application's own cache: always the user's to write, unlike the
/// folder of the installed bundle, which may need an administrator.
std::filesystem::path downloadCache() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty())
        return {};
    return std::filesystem::path(QFile::encodeName(cache).toStdString()) / "updates";
}

} // namespace

UpdaterConfig makeUpdaterConfig(const QString& endpoint, const QString& publicKey,
                                const QString& packageKind) {
    return UpdaterConfig{.endpoint = QUrl(endpoint, QUrl::StrictMode),
                         .publicKey = publicKey,
                         .currentVersion = QString::fromUtf8(build::kVersion),
                         .platformKeys = platformKeysForThisBuild(packageKind),
                         .installedBundle = {},
                         .downloadDirectory = downloadCache(),
                         .maxArchiveBytes = kMaxUpdateArchiveBytes};
}

bool isAllowedUpdateTransport(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
#ifdef REVODIVI_DEVELOPMENT
    if (scheme == QLatin1String("http") && isLoopbackHost(url.host()))
        return true;
#endif
    return false;
}

std::expected<void, QString> validateUpdateEndpoint(const QUrl& endpoint) {
    if (endpoint.isEmpty())
        return std::unexpected(QStringLiteral("The update endpoint is not configured"));
    if (!endpoint.isValid() || endpoint.host().isEmpty())
        return std::unexpected(
            QStringLiteral("The update endpoint is not a valid URL: %1").arg(endpoint.toString()));
    if (isAllowedUpdateTransport(endpoint))
        return {};
    return std::unexpected(
        QStringLiteral("The update endpoint must use HTTPS: %1").arg(endpoint.toString()));
}

std::expected<void, QString> validateUpdateArchiveUrl(const QUrl& url) {
    if (isAllowedUpdateTransport(url))
        return {};
    return std::unexpected(QString::fromUtf8(kUpdateArchiveNotHttps));
}

QStringList platformKeys(const QString& os, const QString& arch, const QString& packageKind) {
    const QString base = os + QLatin1Char('-') + arch;
    if (packageKind.isEmpty())
        return {base};
    return {base + QLatin1Char('-') + packageKind, base};
}

QStringList platformKeysForThisBuild(const QString& packageKind) {
    return platformKeys(thisOperatingSystem(), thisArchitecture(), packageKind);
}

std::expected<std::filesystem::path, QString> runningApplicationBundle() {
    QDir directory(QCoreApplication::applicationDirPath());
#ifdef Q_OS_MACOS
    if (directory.dirName() != QLatin1String("MacOS") || !directory.cdUp() ||
        directory.dirName() != QLatin1String("Contents") || !directory.cdUp())
        return std::unexpected(
            QStringLiteral("The running terminal is not inside an application bundle"));
#endif
    if (!directory.dirName().endsWith(QLatin1String(".app")))
        return std::unexpected(
            QStringLiteral("The running terminal is not inside an application bundle"));
    return std::filesystem::path(QFile::encodeName(directory.absolutePath()).toStdString());
}

} // namespace revodivi::host
