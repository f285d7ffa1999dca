// revodivi-release: turns an application bundle into a published release.
//
//   revodivi-release package --bundle "VELTO Revodivi.app" --version 0.3.19
//       --secret-key release.key --public-key release.pub
//       --backend-url https://example.supabase.co --storage-dir storage
//       [--notes TEXT | --notes-file FILE] [--pub-date RFC3339]
//       [--platform linux-x86_64]... [--legacy] [--minisign PATH]
//   revodivi-release config-key release.pub
//
// "package" publishes into <storage>/velto-terminal-updates/production/, the
// layout the backend's public storage serves: the archive under a name of
// its own (version, platform, time and a random part), its minisign
// signature, whose trusted comment names the version and platforms, and
// latest.json, replaced last. Archives of earlier runs stay, for terminals
// still downloading them; remove them once no manifest names them. See
// release_publish.h. "config-key" prints the value of the terminal's release
// public key setting for a minisign public-key file.

#include "host/updates/minisign.h"
#include "host/updates/tool/release_publish.h"
#include "host/updates/update_config.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <expected>

namespace {

using revodivi::host::release::PackageOptions;

void fail(const QString& message) {
    std::fprintf(stderr, "revodivi-release: %s\n", qPrintable(message));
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
        QStringLiteral("minisign public key the signature is checked with before publishing."),
        QStringLiteral("file"));
    const QCommandLineOption minisign(QStringLiteral("minisign"),
                                      QStringLiteral("minisign executable (default: minisign)."),
                                      QStringLiteral("path"), QStringLiteral("minisign"));
    parser.addOptions({bundle, version, secretKey, backendUrl, storageDir, notes, notesFile,
                       pubDate, platform, legacy, publicKey, minisign});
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
         {&bundle, &version, &secretKey, &publicKey, &backendUrl, &storageDir}) {
        if (!parser.isSet(*required)) {
            fail(QStringLiteral("--%1 is required").arg(required->names().front()));
            return 2;
        }
    }

    PackageOptions options{.bundle = parser.value(bundle),
                           .version = parser.value(version),
                           .secretKey = parser.value(secretKey),
                           .publicKey = parser.value(publicKey),
                           .backendUrl = parser.value(backendUrl),
                           .storageDir = parser.value(storageDir),
                           .notes = parser.value(notes),
                           .pubDate = parser.value(pubDate),
                           .platforms = parser.values(platform),
                           .legacy = parser.isSet(legacy),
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

    const auto published = revodivi::host::release::package(options);
    if (!published) {
        fail(published.error());
        return 1;
    }
    std::printf("archive:  %s\nmanifest: %s\nurl:      %s\n", qPrintable(published->archive),
                qPrintable(published->manifest), qPrintable(published->url));
    return 0;
}
