#include "host/updates/release_comment.h"
#include "host/updates/updater.h"
#include "tests/host/updates/test_http_server.h"
#include "tests/host/updates/update_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include <functional>

namespace revodivi::host {
namespace {

using namespace revodivi::host::testing;

const QString kManifestPath =
    QStringLiteral("/storage/v1/object/public/velto-terminal-updates/production/latest.json");

struct ToolRun {
    int exitCode = -1;
    QByteArray output;
};

ToolRun runReleaseTool(const QStringList& arguments) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral(REVODIVI_RELEASE_TOOL), arguments);
    tool.closeWriteChannel();
    if (!tool.waitForFinished(120000))
        return {};
    return {.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
            .output = tool.readAll()};
}

/// The publisher's side end to end: the tool's storage directory, served the
/// way the backend serves its public storage, updates a terminal.
class ReleaseTool : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_directory.isValid());
        m_base = fs::path(m_directory.path().toStdString());
        m_key = generateSigningKey(m_directory.path());
        writeBundle(m_base / "build" / "VELTO Revodivi.app", "released", 100 * 1024);
        writeBundle(installed(), "old");
        m_server.serveDirectory(QStringLiteral("/storage/v1/object/public/"), storage());
    }

    fs::path installed() const { return m_base / "Applications" / "VELTO Revodivi.app"; }
    QString storage() const { return QString::fromStdString((m_base / "storage").string()); }
    QString bundle() const {
        return QString::fromStdString((m_base / "build" / "VELTO Revodivi.app").string());
    }
    fs::path manifestFile() const {
        return m_base / "storage" / "velto-terminal-updates" / "production" / "latest.json";
    }
    nlohmann::ordered_json manifest() const {
        const QByteArray text = readFile(manifestFile());
        return nlohmann::ordered_json::parse(text.constData(), text.constData() + text.size());
    }

    /// A terminal of this test's platform against the served storage.
    std::unique_ptr<Updater> makeUpdater() const {
        UpdaterConfig config =
            makeUpdaterConfig(m_server.url(kManifestPath).toString(), m_key.configKey(), QString());
        config.platformKeys = {QStringLiteral("linux-x86_64")};
        config.installedBundle = installed();
        config.downloadDirectory = m_base / "downloads";
        auto updater = Updater::create(std::move(config));
        EXPECT_TRUE(updater.has_value());
        return updater ? std::move(*updater) : nullptr;
    }

    /// Checks, downloads and installs what the storage serves; answers the
    /// error of the first step that fails.
    std::expected<void, QString> updateTerminal() const {
        const auto updater = makeUpdater();
        const auto check = QCoro::waitFor(updater->check());
        if (!check)
            return std::unexpected(check.error());
        if (!*check)
            return std::unexpected(QStringLiteral("no update offered"));
        const auto bytes = QCoro::waitFor(updater->download((*check)->rid, {}));
        if (!bytes)
            return std::unexpected(bytes.error());
        return QCoro::waitFor(updater->install((*check)->rid, *bytes));
    }

    QStringList packageArguments(const QString& bundle) const {
        return {QStringLiteral("package"),
                QStringLiteral("--bundle"),
                bundle,
                QStringLiteral("--version"),
                QStringLiteral("0.3.19"),
                QStringLiteral("--secret-key"),
                m_key.secretKeyFile,
                QStringLiteral("--public-key"),
                m_key.publicKeyFile,
                QStringLiteral("--backend-url"),
                m_server.url(QString()).toString(),
                QStringLiteral("--storage-dir"),
                storage(),
                QStringLiteral("--notes"),
                QStringLiteral("Offers load faster"),
                QStringLiteral("--platform"),
                QStringLiteral("linux-x86_64")};
    }

    QTemporaryDir m_directory;
    fs::path m_base;
    SigningKey m_key;
    TestHttpServer m_server;
};

TEST_F(ReleaseTool, PublishedReleaseInstallsThroughTheUpdater) {
    for (const bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy signature" : "prehashed signature");
        fs::remove_all(installed());
        writeBundle(installed(), "old");

        QStringList arguments = packageArguments(bundle());
        if (legacy)
            arguments << QStringLiteral("--legacy");
        const ToolRun run = runReleaseTool(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();

        const auto updater = makeUpdater();
        const auto check = QCoro::waitFor(updater->check());
        ASSERT_TRUE(check.has_value()) << check.error().toStdString();
        ASSERT_TRUE(check->has_value());
        const UpdateDescription& update = **check;
        EXPECT_EQ(update.version, QStringLiteral("0.3.19"));
        EXPECT_EQ(update.body, QStringLiteral("Offers load faster"));
        EXPECT_TRUE(update.date.has_value());

        const auto bytes = QCoro::waitFor(updater->download(update.rid, {}));
        ASSERT_TRUE(bytes.has_value()) << bytes.error().toStdString();
        const auto installedResult = QCoro::waitFor(updater->install(update.rid, *bytes));
        ASSERT_TRUE(installedResult.has_value()) << installedResult.error().toStdString();
        EXPECT_EQ(bundleMarker(installed()), "released");
        EXPECT_EQ(readFile(installed() / "lib" / "revodivi-link"), "released");
    }
}

TEST_F(ReleaseTool, ConfigKeyIsTheUpdaterSetting) {
    const ToolRun run = runReleaseTool({QStringLiteral("config-key"), m_key.publicKeyFile});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(QString::fromLatin1(run.output.trimmed()), m_key.configKey());
}

TEST_F(ReleaseTool, RefusesWhatTheUpdaterCouldNotInstall) {
    const fs::path notABundle = m_base / "build" / "VELTO Revodivi";
    writeBundle(notABundle, "x");
    const fs::path escaping = m_base / "build" / "Escaping.app";
    writeBundle(escaping, "x");
    fs::create_symlink("../../../etc", escaping / "lib" / "out");

    for (const fs::path& bundle : {notABundle, escaping}) {
        const ToolRun run =
            runReleaseTool(packageArguments(QString::fromStdString(bundle.string())));
        EXPECT_NE(run.exitCode, 0) << bundle;
    }
    EXPECT_NE(runReleaseTool({QStringLiteral("package")}).exitCode, 0);
    // Nothing is published unverified.
    QStringList withoutPublicKey = packageArguments(bundle());
    withoutPublicKey.remove(withoutPublicKey.indexOf(QStringLiteral("--public-key")), 2);
    EXPECT_NE(runReleaseTool(withoutPublicKey).exitCode, 0);

    // Not a file left, staged or published.
    const std::map<std::string, QByteArray> folders{{"velto-terminal-updates/", {}},
                                                    {"velto-terminal-updates/production/", {}}};
    EXPECT_EQ(filesBelow(m_base / "storage"), folders);
}

TEST_F(ReleaseTool, SignatureNamesTheRelease) {
    QStringList arguments = packageArguments(bundle());
    arguments << QStringLiteral("--platform") << QStringLiteral("linux-x86_64-app");
    const ToolRun run = runReleaseTool(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();

    nlohmann::ordered_json published = manifest();
    for (const auto& [platform, entry] : published["platforms"].items()) {
        SCOPED_TRACE(platform);
        EXPECT_EQ(trustedCommentOf(QString::fromStdString(entry["signature"].get<std::string>())),
                  "revodivi version:0.3.19 platform:linux-x86_64,linux-x86_64-app");
    }

    // A manifest that claims a later version for the same archive is offered
    // by the check, and refused once the archive's signature is read.
    published["version"] = "9.9.9";
    writeFile(manifestFile(), QByteArray::fromStdString(published.dump()));
    const auto updated = updateTerminal();
    ASSERT_FALSE(updated.has_value());
    EXPECT_EQ(updated.error(), QString::fromUtf8(kSignatureForAnotherVersion));
    EXPECT_EQ(bundleMarker(installed()), "old");
}

/// The storage below `root` as names, for a readable failure.
std::string listing(const std::map<std::string, QByteArray>& files) {
    std::string names;
    for (const auto& [name, content] : files)
        names += name + " (" + std::to_string(content.size()) + " bytes)\n";
    return names;
}

TEST_F(ReleaseTool, FailedRepublishLeavesTheLiveReleaseAsItWas) {
    const ToolRun first = runReleaseTool(packageArguments(bundle()));
    ASSERT_EQ(first.exitCode, 0) << first.output.toStdString();
    const auto live = filesBelow(m_base / "storage");
    // Another build of the version, so an archive written over the live one
    // would show.
    const QString next = QString::fromStdString((m_base / "next" / "VELTO Revodivi.app").string());
    writeBundle(next.toStdString(), "next", 100 * 1024);
    const QString otherKeyFolder = QString::fromStdString((m_base / "other").string());
    QDir().mkpath(otherKeyFolder);
    const SigningKey otherKey = generateSigningKey(otherKeyFolder);

    const struct {
        const char* name;
        std::function<void()> prepare;
        QStringList arguments;
    } cases[] = {
        {"minisign missing",
         {},
         {QStringLiteral("--minisign"),
          QString::fromStdString((m_base / "no-such-minisign").string())}},
        {"minisign fails",
         {},
         {QStringLiteral("--minisign"), QStandardPaths::findExecutable(QStringLiteral("false"))}},
        {"signed with another key than the public one",
         {},
         {QStringLiteral("--secret-key"), otherKey.secretKeyFile}},
        {"manifest cannot be replaced",
         [this] {
             fs::remove(manifestFile());
             writeFile(manifestFile() / "blocker", "x");
         },
         {}}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        if (entry.prepare)
            entry.prepare();
        const auto before = filesBelow(m_base / "storage");
        // The last of a repeated option counts.
        const ToolRun run = runReleaseTool(packageArguments(next) + entry.arguments);
        EXPECT_NE(run.exitCode, 0) << run.output.toStdString();
        const auto after = filesBelow(m_base / "storage");
        EXPECT_TRUE(after == before) << "before:\n"
                                     << listing(before) << "after:\n"
                                     << listing(after);
    }

    // The release that was live before every failed run still installs.
    fs::remove_all(manifestFile());
    writeFile(manifestFile(), live.at("velto-terminal-updates/production/latest.json"));
    const auto updated = updateTerminal();
    ASSERT_TRUE(updated.has_value()) << updated.error().toStdString();
    EXPECT_EQ(bundleMarker(installed()), "released");
}

} // namespace
} // namespace revodivi::host
