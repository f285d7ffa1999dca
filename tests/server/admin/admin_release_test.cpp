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

} // namespace
} // namespace revodivi::admin::test
