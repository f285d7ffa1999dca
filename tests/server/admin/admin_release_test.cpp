#include "admin_fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace revodivi::admin::test {
namespace {

class ReleaseVerbs : public AdminTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(directory.isValid());
        const QDir base(directory.path());
        // A throw-away signing key, made without a password (-W).
        QProcess minisign;
        minisign.start(QStringLiteral("minisign"),
                       {QStringLiteral("-G"), QStringLiteral("-p"), base.filePath("release.pub"),
                        QStringLiteral("-s"), base.filePath("release.key"), QStringLiteral("-W")});
        ASSERT_TRUE(minisign.waitForFinished(60000));
        ASSERT_EQ(minisign.exitCode(), 0) << minisign.readAllStandardError().toStdString();
        ASSERT_TRUE(base.mkpath(QStringLiteral("VELTO Revodivi.app")));
        file("VELTO Revodivi.app/revodivi", "#!/bin/sh\n");
    }

    std::vector<std::string> publish(const std::string& version, const std::string& bundle) {
        const QDir base(directory.path());
        const auto& env = gateway::test::BackendEnv::get();
        return {"release",       "publish",
                "--bundle",      bundle,
                "--version",     version,
                "--secret-key",  base.filePath("release.key").toStdString(),
                "--public-key",  base.filePath("release.pub").toStdString(),
                "--backend-url", env.baseUrl,
                "--storage-dir", env.storageDir,
                "--platform",    "linux-x86_64",
                "--notes",       "Faster offers"};
    }

    /// Packs a release with the release tool into a storage of the test's
    /// own, as scripts/package.sh does on a build machine; answers that
    /// release's folder.
    QDir packElsewhere(const std::string& version) {
        const QDir base(directory.path());
        const auto& env = gateway::test::BackendEnv::get();
        QProcess tool;
        tool.start(QStringLiteral(REVODIVI_RELEASE_TOOL),
                   {"package", "--bundle", QString::fromStdString(bundle()), "--version",
                    QString::fromStdString(version), "--secret-key", base.filePath("release.key"),
                    "--public-key", base.filePath("release.pub"), "--backend-url",
                    QString::fromStdString(env.baseUrl), "--storage-dir",
                    base.filePath("elsewhere"), "--platform", "linux-x86_64"});
        EXPECT_TRUE(tool.waitForFinished(60000));
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        return QDir(base.filePath("elsewhere/velto-terminal-updates/production"));
    }

    static QDir servedFolder() {
        return QDir(QString::fromStdString(gateway::test::BackendEnv::get().storageDir) +
                    "/velto-terminal-updates/production");
    }

    static std::vector<std::string> record(const QDir& release) {
        return {"release",       "record",
                "--manifest",    release.filePath("latest.json").toStdString(),
                "--storage-dir", gateway::test::BackendEnv::get().storageDir};
    }

    std::string bundle() const {
        return QDir(directory.path()).filePath(QStringLiteral("VELTO Revodivi.app")).toStdString();
    }
};

TEST_F(ReleaseVerbs, PublishRecordsTheManifestAndAGatewayAnnouncesIt) {
    const AdminRun run = admin(publish("9.9.1", bundle()));
    ASSERT_EQ(run.status, 0) << ::testing::PrintToString(run);
    EXPECT_NE(run.out.find("manifest:"), std::string::npos) << run.out; // the tool's own lines
    EXPECT_NE(run.out.find("release 9.9.1 recorded"), std::string::npos) << run.out;
    const auto recorded =
        db.query("SELECT manifest ->> 'version', manifest ->> 'notes', published_at IS NOT NULL "
                 "FROM revodivi.releases WHERE version = '9.9.1'");
    EXPECT_EQ(recorded, (std::vector<std::vector<std::string>>{{"9.9.1", "Faster offers", "t"}}));

    QFile latest(QString::fromStdString(gateway::test::BackendEnv::get().storageDir) +
                 "/velto-terminal-updates/production/latest.json");
    ASSERT_TRUE(latest.open(QIODevice::ReadOnly));
    EXPECT_EQ(Json::parse(latest.readAll().toStdString()).value("version", ""), "9.9.1");

    const AdminRun listed = admin({"release", "list"});
    ASSERT_EQ(listed.status, 0);
    EXPECT_NE(listed.out.find("9.9.1"), std::string::npos);
    EXPECT_NE(listed.out.find("published "), std::string::npos);

    const AdminRun again = admin(publish("9.9.1", bundle()));
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("recorded already"), std::string::npos) << again.err;
}

TEST_F(ReleaseVerbs, AFailedPackageRecordsNothing) {
    const AdminRun run = admin(publish("9.9.2", bundle() + "-missing"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("revodivi-release failed"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--bundle must name an application directory"), std::string::npos)
        << run.err;
    EXPECT_EQ(count("SELECT count(*) FROM revodivi.releases WHERE version = '9.9.2'"), 0);
}

TEST_F(ReleaseVerbs, RecordAnnouncesAReleasePackedElsewhereOnceItsArchiveIsServed) {
    const QDir release = packElsewhere("9.9.3");
    const QStringList archives = release.entryList({"*.tar.gz"}, QDir::Files);
    ASSERT_EQ(archives.size(), 1);

    const AdminRun early = admin(record(release));
    EXPECT_EQ(early.status, 1);
    EXPECT_NE(early.err.find("is not in"), std::string::npos) << early.err;
    EXPECT_EQ(count("SELECT count(*) FROM revodivi.releases WHERE version = '9.9.3'"), 0);

    ASSERT_TRUE(servedFolder().mkpath("."));
    for (const QString& name : release.entryList({"*.tar.gz", "*.minisig"}, QDir::Files))
        ASSERT_TRUE(QFile::copy(release.filePath(name), servedFolder().filePath(name)));
    const AdminRun run = admin(record(release));
    ASSERT_EQ(run.status, 0) << ::testing::PrintToString(run);
    EXPECT_NE(run.out.find("release 9.9.3 recorded"), std::string::npos) << run.out;
    QFile latest(servedFolder().filePath("latest.json"));
    ASSERT_TRUE(latest.open(QIODevice::ReadOnly));
    QFile packed(release.filePath("latest.json"));
    ASSERT_TRUE(packed.open(QIODevice::ReadOnly));
    // The same document, whatever order the gateway writes its members in.
    EXPECT_EQ(nlohmann::json::parse(latest.readAll().toStdString()),
              nlohmann::json::parse(packed.readAll().toStdString()));

    const AdminRun again = admin(record(release));
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("recorded already"), std::string::npos) << again.err;
}

TEST_F(ReleaseVerbs, RecordRefusesWhatIsNotAManifest) {
    for (const std::string& text :
         {std::string("{}"), std::string("[1]"), std::string(R"({"version":"9.9.4"})"),
          std::string(R"({"version":"9.9.4","platforms":{}})"),
          std::string(
              R"({"version":"9.9.4","platforms":{"linux-x86_64":{"url":"x/..%2Fsecret"}}})")}) {
        const std::string manifest = file("latest.json", text);
        const AdminRun run = admin({"release", "record", "--manifest", manifest, "--storage-dir",
                                    gateway::test::BackendEnv::get().storageDir});
        EXPECT_EQ(run.status, 1) << text;
        EXPECT_NE(run.err.find("nothing was recorded"), std::string::npos) << run.err;
    }
    EXPECT_EQ(count("SELECT count(*) FROM revodivi.releases WHERE version = '9.9.4'"), 0);
}

} // namespace
} // namespace revodivi::admin::test
