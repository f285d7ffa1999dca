#include "host/updates/http_fetch.h"
#include "host/updates/update_check.h"
#include "tests/host/updates/updater_fixture.h"

namespace revodivi::host {
namespace {

using namespace revodivi::host::testing;

TEST_F(UpdaterFlow, NewerReleaseIsOfferedDownloadedAndInstalled) {
    const Json published = manifest("0.3.19");
    publish(published);
    serveArchive(*s_archive);
    const auto updater = makeUpdater();

    const UpdateDescription update =
        found(*updater, {.timeout = std::chrono::seconds(30),
                         .headers = {{QByteArrayLiteral("X-Terminal"), QByteArrayLiteral("t-1")}}});
    EXPECT_EQ(update.currentVersion, QStringLiteral("0.3.18"));
    EXPECT_EQ(update.version, QStringLiteral("0.3.19"));
    EXPECT_EQ(update.date, QStringLiteral("2025-03-01T10:00:00Z"));
    EXPECT_EQ(update.body, QStringLiteral("Faster scanning"));
    EXPECT_EQ(update.rawJson, published);
    const Json description = toJson(update);
    EXPECT_EQ(description["rid"], update.rid);
    EXPECT_EQ(description["rawJson"], published);

    ASSERT_EQ(m_server.requests().size(), 1);
    const auto& checkRequest = m_server.requests()[0];
    EXPECT_EQ(checkRequest.method, "GET");
    EXPECT_EQ(checkRequest.headers.value("accept"), "application/json");
    EXPECT_TRUE(checkRequest.headers.value("user-agent").startsWith("revodivi-updater/0.3.18"));
    EXPECT_EQ(checkRequest.headers.value("x-terminal"), "t-1");

    const auto bytes = download(*updater, update.rid, {.timeout = std::chrono::seconds(60)});
    ASSERT_TRUE(bytes.has_value()) << bytes.error().toStdString();
    EXPECT_NE(*bytes, update.rid);
    expectEventOrder();
    EXPECT_EQ(m_events.front().contentLength, s_archive->size());
    EXPECT_EQ(receivedBytes(), s_archive->size());
    EXPECT_EQ(m_server.requests().back().headers.value("accept"), "application/octet-stream");
    // Downloading leaves the installed bundle untouched.
    EXPECT_EQ(bundleMarker(installed()), "old");

    const auto result = QCoro::waitFor(updater->install(update.rid, *bytes));
    ASSERT_TRUE(result.has_value()) << result.error().toStdString();
    EXPECT_EQ(bundleMarker(installed()), "new");
    EXPECT_EQ(QDir(QString::fromStdString(m_applications.string()))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("VELTO Revodivi.app")});

    EXPECT_TRUE(updater->release(*bytes).has_value());
    EXPECT_TRUE(updater->release(update.rid).has_value());
}

TEST_F(UpdaterFlow, OnlyStrictlyNewerVersionsAreOffered) {
    const struct {
        std::string version;
        bool offered;
    } cases[] = {
        {"0.3.18", false},      {"0.3.17", false}, {"v0.3.18", false}, {"0.3.18+build.9", false},
        {"0.3.18-rc.1", false}, {"0.2.99", false}, {"v0.3.19", true},  {"0.3.19-rc.1", true},
        {"0.4.0", true},        {"1.0.0", true}};
    const auto updater = makeUpdater();
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.version);
        publish(manifest(entry.version));
        const auto result = QCoro::waitFor(updater->check());
        ASSERT_TRUE(result.has_value()) << result.error().toStdString();
        ASSERT_EQ(result->has_value(), entry.offered);
        if (entry.offered) {
            EXPECT_EQ((*result)->version.toStdString(), entry.version);
        }
    }
}

TEST_F(UpdaterFlow, OlderReleaseWithoutEntryForThisPlatformIsNoUpdate) {
    publish({{"version", "0.3.17"}, {"platforms", {{"windows-x86_64", {{"url", "https://x"}}}}}});
    const auto result = QCoro::waitFor(makeUpdater()->check());
    ASSERT_TRUE(result.has_value()) << result.error().toStdString();
    EXPECT_FALSE(result->has_value());
}

TEST_F(UpdaterFlow, EndpointStatusDecidesTheAnswer) {
    const auto updater = makeUpdater();
    for (const int status : {204, 404, 500}) {
        SCOPED_TRACE(status);
        m_server.respond(kManifestPath, {.status = status,
                                         .body = status == 204 ? QByteArray()
                                                               : QByteArray::fromStdString(
                                                                     manifest("0.3.19").dump())});
        const auto result = QCoro::waitFor(updater->check());
        if (status == 204) {
            ASSERT_TRUE(result.has_value());
            EXPECT_FALSE(result->has_value());
        } else {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error(), QString::fromUtf8(kUpdateEndpointStatusFailed));
        }
    }
}

TEST_F(UpdaterFlow, PlatformEntryOfThisBuildIsDownloaded) {
    Json document = manifest("0.3.19", QStringLiteral("/elsewhere.tar.gz"));
    document["platforms"]["linux-x86_64-app"] = {
        {"url", m_server.url(kArchivePath).toString().toStdString()},
        {"signature", s_signature->toStdString()}};
    publish(document);
    serveArchive(*s_archive);
    const auto updater = makeUpdater([](UpdaterConfig& config) {
        config.platformKeys = {QStringLiteral("linux-x86_64-app"), QStringLiteral("linux-x86_64")};
    });
    const UpdateDescription update = found(*updater);
    ASSERT_TRUE(download(*updater, update.rid).has_value());
    EXPECT_EQ(m_server.requests().back().path, kArchivePath.toUtf8());
}

TEST_F(UpdaterFlow, MissingEntryOrSignatureFailsTheCheck) {
    const auto updater = makeUpdater();
    const Json withoutSignature = {{"version", "0.3.19"},
                                   {"url", m_server.url(kArchivePath).toString().toStdString()}};
    const Json otherArchitecture = {
        {"version", "0.3.19"},
        {"platforms", {{"linux-aarch64", {{"url", "https://example.com/a"}, {"signature", "s"}}}}}};
    for (const Json& document : {withoutSignature, otherArchitecture}) {
        publish(document);
        EXPECT_FALSE(QCoro::waitFor(updater->check()).has_value()) << document.dump();
    }
}

TEST_F(UpdaterFlow, ChangedArchiveOrSignatureFailsAfterTheWholeDownload) {
    QByteArray lastByteChanged = *s_archive;
    lastByteChanged[lastByteChanged.size() - 1] = static_cast<char>(lastByteChanged.back() ^ 0x20);
    QByteArray signatureFile = QByteArray::fromBase64(s_signature->toLatin1());
    QByteArray commentEdited = signatureFile;
    commentEdited.replace("trusted comment: ", "trusted comment: edited ");
    const QString otherKeySignature =
        base64(minisignSignature(*s_otherKey, *s_archive, s_directory->path()));

    const struct {
        const char* name;
        QByteArray archive;
        QString signature;
    } cases[] = {{"last byte changed", lastByteChanged, *s_signature},
                 {"trusted comment edited", *s_archive, base64(commentEdited)},
                 {"signed by another key", *s_archive, otherKeySignature},
                 {"signature not base64", *s_archive, QStringLiteral("!!!")}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        publish(manifest("0.3.19", kArchivePath, entry.signature));
        serveArchive(entry.archive);
        const auto updater = makeUpdater();
        const UpdateDescription update = found(*updater);
        const auto bytes = download(*updater, update.rid);
        EXPECT_FALSE(bytes.has_value());
        expectEventOrder();
        EXPECT_EQ(receivedBytes(), entry.archive.size());
        EXPECT_EQ(bundleMarker(installed()), "old");
        EXPECT_TRUE(downloads().empty());
    }
}

TEST_F(UpdaterFlow, ServerWithoutLengthGivesStartedWithoutLength) {
    publish(manifest("0.3.19"));
    serveArchive(*s_archive, {.sendContentLength = false});
    const auto updater = makeUpdater();
    const UpdateDescription update = found(*updater);
    const auto bytes = download(*updater, update.rid);
    ASSERT_TRUE(bytes.has_value()) << bytes.error().toStdString();
    expectEventOrder();
    EXPECT_FALSE(m_events.front().contentLength.has_value());
    EXPECT_EQ(receivedBytes(), s_archive->size());
    EXPECT_FALSE(toJson(m_events.front())["data"].contains("contentLength"));
}

TEST_F(UpdaterFlow, StalledServerTimesOut) {
    const auto updater = makeUpdater();
    m_server.respond(kManifestPath, {.stall = true});
    const auto check = QCoro::waitFor(updater->check({.timeout = std::chrono::milliseconds(300)}));
    ASSERT_FALSE(check.has_value());
    EXPECT_EQ(check.error(), QString::fromUtf8(kUpdateRequestTimedOut));

    publish(manifest("0.3.19"));
    serveArchive(*s_archive, {.stallAfterBytes = 1000});
    const UpdateDescription update = found(*updater);
    const auto bytes = download(*updater, update.rid, {.timeout = std::chrono::milliseconds(500)});
    ASSERT_FALSE(bytes.has_value());
    EXPECT_EQ(bytes.error(), QString::fromUtf8(kUpdateRequestTimedOut));
    EXPECT_TRUE(m_events.empty() || m_events.back().kind != Kind::Finished);
    EXPECT_TRUE(downloads().empty());
}

TEST_F(UpdaterFlow, ArchiveWithoutBundleFailsTheInstallAndKeepsTheInstalledOne) {
    publish(manifest("0.3.19", kArchivePath, *s_signatureWithoutBundle));
    serveArchive(*s_archiveWithoutBundle);
    const auto updater = makeUpdater();
    const UpdateDescription update = found(*updater);
    const auto bytes = download(*updater, update.rid);
    ASSERT_TRUE(bytes.has_value()) << bytes.error().toStdString();
    const auto result = QCoro::waitFor(updater->install(update.rid, *bytes));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(bundleMarker(installed()), "old");
}

TEST_F(UpdaterFlow, HandlesAreCheckedAndReleased) {
    publish(manifest("0.3.19"));
    serveArchive(*s_archive);
    const auto updater = makeUpdater();
    const UpdateDescription first = found(*updater);
    const UpdateDescription second = found(*updater);
    EXPECT_NE(first.rid, second.rid);
    const auto bytes = download(*updater, first.rid);
    ASSERT_TRUE(bytes.has_value());

    // Bytes of one release do not install another, and a release handle is
    // not a bytes handle.
    EXPECT_FALSE(QCoro::waitFor(updater->install(second.rid, *bytes)).has_value());
    EXPECT_FALSE(QCoro::waitFor(updater->install(first.rid, second.rid)).has_value());
    EXPECT_FALSE(download(*updater, *bytes).has_value());
    EXPECT_EQ(bundleMarker(installed()), "old");

    // Releasing a release frees its downloaded bytes with it.
    EXPECT_TRUE(updater->release(first.rid).has_value());
    EXPECT_FALSE(updater->release(first.rid).has_value());
    EXPECT_FALSE(updater->release(*bytes).has_value());
    EXPECT_FALSE(QCoro::waitFor(updater->install(first.rid, *bytes)).has_value());
    EXPECT_FALSE(download(*updater, first.rid).has_value());
    EXPECT_TRUE(updater->release(second.rid).has_value());
}

} // namespace
} // namespace revodivi::host
