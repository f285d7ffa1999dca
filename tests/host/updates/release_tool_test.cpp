#include "host/updates/updater.h"
#include "tests/host/updates/test_http_server.h"
#include "tests/host/updates/update_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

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

        QStringList arguments = packageArguments(
            QString::fromStdString((m_base / "build" / "VELTO Revodivi.app").string()));
        if (legacy)
            arguments << QStringLiteral("--legacy");
        const ToolRun run = runReleaseTool(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();

        UpdaterConfig config =
            makeUpdaterConfig(m_server.url(kManifestPath).toString(), m_key.configKey(), QString());
        config.platformKeys = {QStringLiteral("linux-x86_64")};
        config.installedBundle = installed();
        auto updater = Updater::create(std::move(config));
        ASSERT_TRUE(updater.has_value());

        const auto check = QCoro::waitFor((*updater)->check());
        ASSERT_TRUE(check.has_value()) << check.error().toStdString();
        ASSERT_TRUE(check->has_value());
        const UpdateDescription& update = **check;
        EXPECT_EQ(update.version, QStringLiteral("0.3.19"));
        EXPECT_EQ(update.body, QStringLiteral("Offers load faster"));
        EXPECT_TRUE(update.date.has_value());

        const auto bytes = QCoro::waitFor((*updater)->download(update.rid, {}));
        ASSERT_TRUE(bytes.has_value()) << bytes.error().toStdString();
        const auto installedResult = QCoro::waitFor((*updater)->install(update.rid, *bytes));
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
    EXPECT_FALSE(
        fs::exists(m_base / "storage" / "velto-terminal-updates" / "production" / "latest.json"));
}

} // namespace
} // namespace revodivi::host
