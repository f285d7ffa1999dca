#include "host/updates/release_comment.h"
#include "tests/host/updates/updater_fixture.h"

#include <QFile>

#include <optional>

namespace revodivi::host {
namespace {

using namespace revodivi::host::testing;

#ifdef REVODIVI_DEVELOPMENT
constexpr bool kLoopbackHttpAllowed = true;
#else
constexpr bool kLoopbackHttpAllowed = false;
#endif

/// What an archive must be beyond a good signature: for this release, this
/// platform, over an acceptable channel and of a bounded size; and where it
/// is kept meanwhile.
class UpdaterArchive : public UpdaterFlow {};

TEST_F(UpdaterArchive, SignatureMustNameTheReleaseAndThisPlatform) {
    const QStringList thisPlatform{QStringLiteral("linux-x86_64")};
    const struct {
        const char* name;
        std::string manifestVersion;
        std::string comment;
        std::optional<const char*> refusal;
    } cases[] = {
        {"the release's own",
         "0.3.19",
         formatReleaseComment(QStringLiteral("0.3.19"), thisPlatform),
         {}},
        {"manifest version with a v",
         "v0.3.19",
         formatReleaseComment(QStringLiteral("0.3.19"), thisPlatform),
         {}},
        {"one of several platforms",
         "0.3.19",
         formatReleaseComment(QStringLiteral("0.3.19"),
                              {QStringLiteral("linux-x86_64-app"), QStringLiteral("linux-x86_64")}),
         {}},
        {"manifest names a newer version", "9.9.9",
         formatReleaseComment(QStringLiteral("0.3.19"), thisPlatform), kSignatureForAnotherVersion},
        {"another build of the version", "0.3.19+build.2",
         formatReleaseComment(QStringLiteral("0.3.19+build.1"), thisPlatform),
         kSignatureForAnotherVersion},
        {"signed for another platform", "0.3.19",
         formatReleaseComment(QStringLiteral("0.3.19"), {QStringLiteral("linux-aarch64")}),
         kSignatureForAnotherPlatform},
        // minisign's own comment, which is what the older release tool left.
        {"older release tool", "0.3.19", std::string(), kSignatureNamesNoRelease}};
    serveArchive(*s_archive);
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        for (const bool legacy : {false, true}) {
            SCOPED_TRACE(legacy ? "legacy" : "prehashed");
            publish(manifest(entry.manifestVersion, kArchivePath,
                             sign(*s_archive, entry.comment, legacy)));
            const auto updater = makeUpdater();
            const UpdateDescription update = found(*updater);
            const auto bytes = download(*updater, update.rid);
            if (!entry.refusal) {
                EXPECT_TRUE(bytes.has_value()) << bytes.error().toStdString();
                continue;
            }
            ASSERT_FALSE(bytes.has_value());
            EXPECT_EQ(bytes.error(), QString::fromUtf8(*entry.refusal));
            EXPECT_TRUE(downloads().empty());
            EXPECT_EQ(bundleMarker(installed()), "old");
        }
    }
}

TEST_F(UpdaterArchive, AddressFollowsTheEndpointRule) {
    const struct {
        QString url;
        bool accepted;
    } cases[] = {{QStringLiteral("http://updates.example.com/revodivi.app.tar.gz"), false},
                 {QStringLiteral("http://10.0.0.5/revodivi.app.tar.gz"), false},
                 {QStringLiteral("ftp://127.0.0.1/revodivi.app.tar.gz"), false},
                 {QStringLiteral("file:///tmp/revodivi.app.tar.gz"), false},
                 {m_server.url(kArchivePath).toString(), kLoopbackHttpAllowed}};
    serveArchive(*s_archive);
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.url.toStdString());
        Json document = manifest("0.3.19");
        document["platforms"]["linux-x86_64"]["url"] = entry.url.toStdString();
        publish(document);
        const auto updater = makeUpdater();
        const UpdateDescription update = found(*updater);
        const qsizetype requests = m_server.requests().size();
        const auto bytes = download(*updater, update.rid, {.timeout = std::chrono::seconds(10)});
        EXPECT_EQ(bytes.has_value(), entry.accepted);
        if (entry.accepted)
            continue;
        EXPECT_EQ(bytes.error(), QString::fromUtf8(kUpdateArchiveNotHttps));
        // Refused before anything was asked of anyone.
        EXPECT_TRUE(m_events.empty());
        EXPECT_EQ(m_server.requests().size(), requests);
    }
}

TEST_F(UpdaterArchive, ArchiveLargerThanTheLimitIsRefused) {
    const qint64 size = s_archive->size();
    const struct {
        const char* name;
        bool announced;
        qint64 limit;
        bool accepted;
    } cases[] = {{"announced length past the limit", true, size - 1, false},
                 {"unannounced body past the limit", false, size - 1, false},
                 {"body of exactly the limit", false, size, true},
                 {"announced length of exactly the limit", true, size, true}};
    publish(manifest("0.3.19"));
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        serveArchive(*s_archive, {.sendContentLength = entry.announced});
        const auto updater =
            makeUpdater([&entry](UpdaterConfig& config) { config.maxArchiveBytes = entry.limit; });
        const UpdateDescription update = found(*updater);
        const auto bytes = download(*updater, update.rid);
        EXPECT_EQ(bytes.has_value(), entry.accepted)
            << (bytes ? std::string() : bytes.error().toStdString());
        if (entry.accepted)
            continue;
        EXPECT_EQ(bytes.error(), QString::fromUtf8(kUpdateArchiveTooLarge));
        EXPECT_LE(receivedBytes(), entry.limit);
        EXPECT_TRUE(m_events.empty() || m_events.back().kind != Kind::Finished);
        // An announced length too large is refused before anything is taken.
        if (entry.announced) {
            EXPECT_TRUE(m_events.empty());
        }
        EXPECT_TRUE(downloads().empty());
    }
}

TEST_F(UpdaterArchive, DownloadIsAPrivateFileUntilItsHandleCloses) {
    const struct {
        const char* name;
        std::function<void(std::unique_ptr<Updater>&, UpdateHandle release, UpdateHandle bytes)>
            close;
    } cases[] = {
        {"download released",
         [](auto& updater, UpdateHandle, UpdateHandle bytes) {
             EXPECT_TRUE(updater->release(bytes).has_value());
         }},
        {"release released",
         [](auto& updater, UpdateHandle release, UpdateHandle) {
             EXPECT_TRUE(updater->release(release).has_value());
         }},
        {"updater gone", [](auto& updater, UpdateHandle, UpdateHandle) { updater.reset(); }}};
    publish(manifest("0.3.19"));
    serveArchive(*s_archive);
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        auto updater = makeUpdater();
        const UpdateDescription update = found(*updater);
        const auto bytes = download(*updater, update.rid);
        ASSERT_TRUE(bytes.has_value()) << bytes.error().toStdString();

        const auto kept = downloads();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept.begin()->second, *s_archive);
        const QString file =
            QString::fromStdString((downloadFolder() / kept.begin()->first).string());
        EXPECT_EQ(QFile::permissions(file) & (QFile::ReadGroup | QFile::ReadOther), 0);

        entry.close(updater, update.rid, *bytes);
        EXPECT_TRUE(downloads().empty());
    }
}

} // namespace
} // namespace revodivi::host
