// revodivi-release: turns an application bundle into a published release.
//
//   revodivi-release package --bundle "VELTO Revodivi.app" --version 0.3.19
//       --secret-key release.key --backend-url https://example.supabase.co
//       --storage-dir storage [--notes TEXT | --notes-file FILE]
//       [--pub-date RFC3339] [--platform linux-x86_64]... [--legacy]
//       [--public-key release.pub] [--trusted-comment TEXT] [--minisign PATH]
//   revodivi-release config-key release.pub
//
// "package" writes <storage>/velto-terminal-updates/production/ with the
// archive, its minisign signature and latest.json, the layout the backend's
// public storage serves. "config-key" prints the value of the terminal's
// release public key setting for a minisign public-key file.

#include "host/updates/archive_pack.h"
#include "host/updates/minisign.h"
#include "host/updates/semantic_version.h"
#include "host/updates/update_config.h"

#include <nlohmann/json.hpp>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

#include <cstdio>
#include <expected>
#include <filesystem>

namespace {

using revodivi::host::kUpdateBucket;
using revodivi::host::kUpdateManifestObject;

void fail(const QString& message) {
    std::fprintf(stderr, "revodivi-release: %s\n", qPrintable(message));
}

std::filesystem::path localPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

std::expected<QByteArray, QString> readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(
            QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    return file.readAll();
}

int printConfigKey(const QStringList& arguments) {
    if (arguments.size() != 1) {
        fail(QStringLiteral("config-key takes one minisign public-key file"));
        return 2;
    }
    const auto key = readFile(arguments.front());
    if (!key) {
        fail(key.error());
        return 1;
    }
    if (auto parsed = revodivi::host::parseMinisignPublicKey(key->toStdString()); !parsed) {
        fail(parsed.error());
        return 1;
    }
    std::printf("%s\n", key->toBase64().constData());
    return 0;
}

struct PackageOptions {
    QString bundle;
    QString version;
    QString secretKey;
    QString backendUrl;
    QString storageDir;
    QString notes;
    QString pubDate;
    QStringList platforms;
    bool legacy = false;
    QString publicKey;
    QString trustedComment;
    QString minisign;
};

std::expected<void, QString> sign(const PackageOptions& options, const QString& archive,
                                  const QString& signature) {
    QStringList arguments{QStringLiteral("-S"),
                          QStringLiteral("-s"),
                          options.secretKey,
                          QStringLiteral("-m"),
                          archive,
                          QStringLiteral("-x"),
                          signature};
    if (options.legacy)
        arguments << QStringLiteral("-l");
    if (!options.trustedComment.isEmpty())
        arguments << QStringLiteral("-t") << options.trustedComment;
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

std::expected<void, QString> writeManifest(const QString& path,
                                           const nlohmann::ordered_json& manifest) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::unexpected(
            QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()));
    const std::string text = manifest.dump(2) + "\n";
    file.write(text.data(), static_cast<qint64>(text.size()));
    if (!file.commit())
        return std::unexpected(
            QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()));
    return {};
}

std::expected<void, QString> package(const PackageOptions& options) {
    if (auto version = revodivi::host::parseSemanticVersion(options.version); !version)
        return std::unexpected(version.error());
    const QFileInfo bundle(options.bundle);
    if (!bundle.isDir() || !bundle.fileName().endsWith(QLatin1String(".app")))
        return std::unexpected(
            QStringLiteral("--bundle must name an application directory ending in .app"));
    const QUrl backend(options.backendUrl, QUrl::StrictMode);
    if (!backend.isValid() || backend.scheme().isEmpty() || backend.host().isEmpty())
        return std::unexpected(QStringLiteral("--backend-url is not a valid address"));
    static const QRegularExpression platformKey(QStringLiteral("^[A-Za-z0-9_-]+$"));
    for (const QString& platform : options.platforms) {
        if (!platformKey.match(platform).hasMatch())
            return std::unexpected(
                QStringLiteral("--platform %1 is not a platform key").arg(platform));
    }
    if (!options.pubDate.isEmpty() &&
        !QDateTime::fromString(options.pubDate, Qt::ISODate).isValid())
        return std::unexpected(QStringLiteral("--pub-date is not an RFC 3339 time"));

    // <storage>/<bucket>/<object path>, as the backend's public storage serves it.
    const QString manifestObject = QLatin1String(kUpdateManifestObject);
    const QString objectFolder = QFileInfo(manifestObject).path();
    const QDir bucket(QDir(options.storageDir).filePath(QLatin1String(kUpdateBucket)));
    const QDir target(bucket.filePath(objectFolder));
    if (!QDir().mkpath(target.path()))
        return std::unexpected(QStringLiteral("%1 cannot be created").arg(target.path()));

    const QString archiveName =
        QStringLiteral("revodivi-%1-%2.app.tar.gz").arg(options.version, options.platforms.front());
    const QString archive = target.filePath(archiveName);
    const QString signatureFile = archive + QStringLiteral(".minisig");
    if (auto packed =
            revodivi::host::packTarGz(localPath(bundle.absoluteFilePath()), localPath(archive));
        !packed)
        return packed;
    if (auto signedArchive = sign(options, archive, signatureFile); !signedArchive)
        return signedArchive;
    const auto signature = readFile(signatureFile);
    if (!signature)
        return std::unexpected(signature.error());

    if (!options.publicKey.isEmpty()) {
        const auto publicKey = readFile(options.publicKey);
        if (!publicKey)
            return std::unexpected(publicKey.error());
        const auto bytes = readFile(archive);
        if (!bytes)
            return std::unexpected(bytes.error());
        if (auto verified = revodivi::host::verifyReleaseSignature(
                QString::fromLatin1(publicKey->toBase64()),
                QString::fromLatin1(signature->toBase64()), *bytes);
            !verified)
            return std::unexpected(verified.error());
    }

    QString base = backend.toString(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QString url = QStringLiteral("%1/storage/v1/object/public/%2/%3/%4")
                            .arg(base, QLatin1String(kUpdateBucket), objectFolder,
                                 QString::fromLatin1(QUrl::toPercentEncoding(archiveName)));

    nlohmann::ordered_json platforms = nlohmann::ordered_json::object();
    for (const QString& platform : options.platforms)
        platforms[platform.toStdString()] = {{"url", url.toStdString()},
                                             {"signature", signature->toBase64().toStdString()}};
    nlohmann::ordered_json manifest = nlohmann::ordered_json::object();
    manifest["version"] = options.version.toStdString();
    manifest["notes"] = options.notes.toStdString();
    manifest["pub_date"] =
        (options.pubDate.isEmpty() ? QDateTime::currentDateTimeUtc().toString(Qt::ISODate)
                                   : options.pubDate)
            .toStdString();
    manifest["platforms"] = std::move(platforms);

    const QString manifestPath = bucket.filePath(manifestObject);
    if (auto written = writeManifest(manifestPath, manifest); !written)
        return written;
    std::printf("archive:  %s\nmanifest: %s\nurl:      %s\n", qPrintable(archive),
                qPrintable(manifestPath), qPrintable(url));
    return {};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("revodivi-release"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Packs, signs and describes a terminal release for the backend's storage."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("package or config-key"));
    const QCommandLineOption bundle(QStringLiteral("bundle"),
                                    QStringLiteral("Application bundle directory (*.app)."),
                                    QStringLiteral("dir"));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Release version."),
                                     QStringLiteral("version"));
    const QCommandLineOption secretKey(QStringLiteral("secret-key"),
                                       QStringLiteral("minisign secret key file."),
                                       QStringLiteral("file"));
    const QCommandLineOption backendUrl(
        QStringLiteral("backend-url"),
        QStringLiteral("Backend base URL the archive is served from."), QStringLiteral("url"));
    const QCommandLineOption storageDir(QStringLiteral("storage-dir"),
                                        QStringLiteral("Root of the backend's public storage."),
                                        QStringLiteral("dir"));
    const QCommandLineOption notes(QStringLiteral("notes"), QStringLiteral("Release notes."),
                                   QStringLiteral("text"));
    const QCommandLineOption notesFile(QStringLiteral("notes-file"),
                                       QStringLiteral("File holding the release notes."),
                                       QStringLiteral("file"));
    const QCommandLineOption pubDate(QStringLiteral("pub-date"),
                                     QStringLiteral("Publication time, RFC 3339 (default: now)."),
                                     QStringLiteral("time"));
    const QCommandLineOption platform(
        QStringLiteral("platform"),
        QStringLiteral("Manifest platform key; repeat for several (default: this machine's)."),
        QStringLiteral("key"));
    const QCommandLineOption legacy(
        QStringLiteral("legacy"),
        QStringLiteral("Sign in minisign's legacy (not prehashed) form."));
    const QCommandLineOption publicKey(
        QStringLiteral("public-key"),
        QStringLiteral("Check the signature with this public key before publishing."),
        QStringLiteral("file"));
    const QCommandLineOption trustedComment(QStringLiteral("trusted-comment"),
                                            QStringLiteral("Trusted comment of the signature."),
                                            QStringLiteral("text"));
    const QCommandLineOption minisign(QStringLiteral("minisign"),
                                      QStringLiteral("minisign executable (default: minisign)."),
                                      QStringLiteral("path"), QStringLiteral("minisign"));
    parser.addOptions({bundle, version, secretKey, backendUrl, storageDir, notes, notesFile,
                       pubDate, platform, legacy, publicKey, trustedComment, minisign});
    parser.process(application);

    QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        fail(QStringLiteral("give a command: package or config-key"));
        return 2;
    }
    const QString command = positional.takeFirst();
    if (command == QLatin1String("config-key"))
        return printConfigKey(positional);
    if (command != QLatin1String("package") || !positional.isEmpty()) {
        fail(QStringLiteral("unknown command: %1").arg(command));
        return 2;
    }
    for (const QCommandLineOption* required :
         {&bundle, &version, &secretKey, &backendUrl, &storageDir}) {
        if (!parser.isSet(*required)) {
            fail(QStringLiteral("--%1 is required").arg(required->names().front()));
            return 2;
        }
    }

    PackageOptions options{.bundle = parser.value(bundle),
                           .version = parser.value(version),
                           .secretKey = parser.value(secretKey),
                           .backendUrl = parser.value(backendUrl),
                           .storageDir = parser.value(storageDir),
                           .notes = parser.value(notes),
                           .pubDate = parser.value(pubDate),
                           .platforms = parser.values(platform),
                           .legacy = parser.isSet(legacy),
                           .publicKey = parser.value(publicKey),
                           .trustedComment = parser.value(trustedComment),
                           .minisign = parser.value(minisign)};
    if (parser.isSet(notesFile)) {
        const auto text = readFile(parser.value(notesFile));
        if (!text) {
            fail(text.error());
            return 1;
        }
        options.notes = QString::fromUtf8(*text);
    }
    if (options.platforms.isEmpty())
        options.platforms = QStringList{revodivi::host::platformKeysForThisBuild(QString()).back()};

    if (auto done = package(options); !done) {
        fail(done.error());
        return 1;
    }
    return 0;
}
