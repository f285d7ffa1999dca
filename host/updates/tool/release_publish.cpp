#include "host/updates/tool/release_publish.h"

#include "host/updates/archive_pack.h"
#include "host/updates/minisign.h"
#include "host/updates/release_comment.h"
#include "host/updates/release_verification.h"
#include "host/updates/semantic_version.h"
#include "host/updates/tool/publish_files.h"
#include "host/updates/update_config.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

namespace revodivi::host::release {

namespace {

namespace fs = std::filesystem;

fs::path localPath(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

std::expected<QByteArray, QString> readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(
            QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    return file.readAll();
}

std::expected<void, QString> checkOptions(const PackageOptions& options) {
    const QFileInfo bundle(options.bundle);
    if (!bundle.isDir() || !bundle.fileName().endsWith(QLatin1String(".app")))
        return std::unexpected(
            QStringLiteral("--bundle must name an application directory ending in .app"));
    const QUrl backend(options.backendUrl, QUrl::StrictMode);
    if (!backend.isValid() || backend.scheme().isEmpty() || backend.host().isEmpty())
        return std::unexpected(QStringLiteral("--backend-url is not a valid address"));
    if (options.platforms.isEmpty())
        return std::unexpected(QStringLiteral("give at least one --platform"));
    static const QRegularExpression platformKey(QStringLiteral("^[A-Za-z0-9_-]+$"));
    for (const QString& platform : options.platforms) {
        if (!platformKey.match(platform).hasMatch())
            return std::unexpected(
                QStringLiteral("--platform %1 is not a platform key").arg(platform));
    }
    if (!options.pubDate.isEmpty() &&
        !QDateTime::fromString(options.pubDate, Qt::ISODate).isValid())
        return std::unexpected(QStringLiteral("--pub-date is not an RFC 3339 time"));
    return {};
}

/// Base64 of the public-key file, as the terminal's setting holds it.
std::expected<QString, QString> configKey(const QString& publicKeyFile) {
    const auto key = readFile(publicKeyFile);
    if (!key)
        return std::unexpected(key.error());
    if (auto parsed = parseMinisignPublicKey(key->toStdString()); !parsed)
        return std::unexpected(parsed.error());
    return QString::fromLatin1(key->toBase64());
}

/// A name of its own for every run, so a publish never writes over an
/// archive that the live manifest, or a terminal's running download, uses.
QString archiveName(const PackageOptions& options) {
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString unique =
        QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, u'0');
    return QStringLiteral("revodivi-%1-%2-%3-%4.app.tar.gz")
        .arg(options.version, options.platforms.front(), stamp, unique);
}

std::expected<void, QString> sign(const PackageOptions& options, const QString& archive,
                                  const QString& signature, const std::string& trustedComment) {
    QStringList arguments{QStringLiteral("-S"),
                          QStringLiteral("-s"),
                          options.secretKey,
                          QStringLiteral("-m"),
                          archive,
                          QStringLiteral("-x"),
                          signature,
                          QStringLiteral("-t"),
                          QString::fromStdString(trustedComment)};
    if (options.legacy)
        arguments << QStringLiteral("-l");
    QProcess minisign;
    // A password-protected key asks on the terminal.
    minisign.setProcessChannelMode(QProcess::ForwardedChannels);
    minisign.setInputChannelMode(QProcess::ForwardedInputChannel);
    minisign.start(options.minisign, arguments);
    if (!minisign.waitForStarted())
        return std::unexpected(QStringLiteral("%1 cannot be started: %2")
                                   .arg(options.minisign, minisign.errorString()));
    minisign.waitForFinished(-1);
    if (minisign.exitStatus() != QProcess::NormalExit || minisign.exitCode() != 0)
        return std::unexpected(QStringLiteral("minisign could not sign %1").arg(archive));
    return {};
}

QString archiveUrl(const QString& backendUrl, const QString& objectFolder, const QString& name) {
    QString base = QUrl(backendUrl, QUrl::StrictMode).toString(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QStringLiteral("%1/storage/v1/object/public/%2/%3/%4")
        .arg(base, QLatin1String(kUpdateBucket), objectFolder,
             QString::fromLatin1(QUrl::toPercentEncoding(name)));
}

std::string manifestText(const PackageOptions& options, const QString& url,
                         const QByteArray& signature) {
    nlohmann::ordered_json platforms = nlohmann::ordered_json::object();
    for (const QString& platform : options.platforms)
        platforms[platform.toStdString()] = {{"url", url.toStdString()},
                                             {"signature", signature.toBase64().toStdString()}};
    nlohmann::ordered_json manifest = nlohmann::ordered_json::object();
    manifest["version"] = options.version.toStdString();
    manifest["notes"] = options.notes.toStdString();
    manifest["pub_date"] =
        (options.pubDate.isEmpty() ? QDateTime::currentDateTimeUtc().toString(Qt::ISODate)
                                   : options.pubDate)
            .toStdString();
    manifest["platforms"] = std::move(platforms);
    return manifest.dump(2) + "\n";
}

/// The signed archive in the staging folder, not yet public.
struct StagedRelease {
    QString name;
    fs::path archive;
    fs::path signatureFile;
    QByteArray signature;
};

/// Packs, signs and verifies in `staging`, and flushes both files.
std::expected<StagedRelease, QString> stage(const PackageOptions& options,
                                            const SemanticVersion& version,
                                            const QString& publicKey,
                                            const QTemporaryDir& staging) {
    const QString name = archiveName(options);
    const QString archive = staging.filePath(name);
    const QString signatureFile = archive + QStringLiteral(".minisig");
    if (auto packed =
            packTarGz(localPath(QFileInfo(options.bundle).absoluteFilePath()), localPath(archive));
        !packed)
        return std::unexpected(packed.error());
    if (auto signedArchive = sign(options, archive, signatureFile,
                                  formatReleaseComment(options.version, options.platforms));
        !signedArchive)
        return std::unexpected(signedArchive.error());
    const auto signature = readFile(signatureFile);
    if (!signature)
        return std::unexpected(signature.error());
    // What a terminal will check, so nothing is published that terminals refuse.
    if (auto verified = verifyReleaseArchive(
            publicKey, QString::fromLatin1(signature->toBase64()), localPath(archive),
            ExpectedRelease{.version = version, .platformKeys = options.platforms});
        !verified)
        return std::unexpected(
            QStringLiteral("The signed archive does not verify: %1").arg(verified.error()));
    for (const QString& staged : {archive, signatureFile}) {
        if (auto flushed = flushFile(localPath(staged)); !flushed)
            return std::unexpected(flushed.error());
    }
    return StagedRelease{.name = name,
                         .archive = localPath(archive),
                         .signatureFile = localPath(signatureFile),
                         .signature = *signature};
}

/// Moves the staged files into `folder`, then replaces `manifest` with one
/// that names them; on a failure before that rename, takes them out again.
std::expected<void, QString> publish(const StagedRelease& staged, const fs::path& folder,
                                     const fs::path& manifest, const std::string& manifestText) {
    PublishedFiles published;
    for (const fs::path& from : {staged.signatureFile, staged.archive}) {
        const fs::path to = folder / from.filename();
        if (auto moved = moveWithoutReplacing(from, to); !moved)
            return moved;
        published.add(to);
    }
    // The archive must be on the disk before a manifest that names it.
    if (auto flushed = flushDirectory(folder); !flushed)
        return flushed;
    const auto pending = writeSibling(manifest, manifestText);
    if (!pending)
        return std::unexpected(pending.error());
    published.add(*pending);
    if (auto replaced = replaceWith(*pending, manifest); !replaced)
        return replaced;
    published.keep();
    if (auto flushed = flushDirectory(folder); !flushed)
        return std::unexpected(
            QStringLiteral("The release is live, but its folder could not be flushed: %1")
                .arg(flushed.error()));
    return {};
}

} // namespace

std::expected<PublishedRelease, QString> package(const PackageOptions& options) {
    const auto version = parseSemanticVersion(options.version);
    if (!version)
        return std::unexpected(version.error());
    if (auto checked = checkOptions(options); !checked)
        return std::unexpected(checked.error());
    const auto publicKey = configKey(options.publicKey);
    if (!publicKey)
        return std::unexpected(publicKey.error());

    // <storage>/<bucket>/<object path>, as the backend's public storage serves it.
    const QString manifestObject = QLatin1String(kUpdateManifestObject);
    const QString objectFolder = QFileInfo(manifestObject).path();
    const QDir bucket(QDir(options.storageDir).filePath(QLatin1String(kUpdateBucket)));
    const QDir target(bucket.filePath(objectFolder));
    if (!QDir().mkpath(target.path()))
        return std::unexpected(QStringLiteral("%1 cannot be created").arg(target.path()));

    // Beside the buckets, on their file system, but never served: a bucket's
    // name cannot start with a dot.
    const QTemporaryDir staging(
        QDir(options.storageDir).filePath(QStringLiteral(".revodivi-release-XXXXXX")));
    if (!staging.isValid())
        return std::unexpected(
            QStringLiteral("A staging folder cannot be made: %1").arg(staging.errorString()));
    const auto staged = stage(options, *version, *publicKey, staging);
    if (!staged)
        return std::unexpected(staged.error());

    const fs::path folder = localPath(target.path());
    const fs::path manifest = localPath(bucket.filePath(manifestObject));
    const QString url = archiveUrl(options.backendUrl, objectFolder, staged->name);
    if (auto published =
            publish(*staged, folder, manifest, manifestText(options, url, staged->signature));
        !published)
        return std::unexpected(published.error());
    return PublishedRelease{.archive =
                                QFile::decodeName((folder / staged->archive.filename()).c_str()),
                            .manifest = QFile::decodeName(manifest.c_str()),
                            .url = url};
}

} // namespace revodivi::host::release
