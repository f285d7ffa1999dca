#pragma once

#include "host/updates/release_comment.h"
#include "host/updates/updater.h"
#include "tests/host/updates/test_http_server.h"
#include "tests/host/updates/update_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace revodivi::host::testing {

using Json = nlohmann::ordered_json;
using Kind = DownloadEvent::Kind;

inline const QString kManifestPath =
    QStringLiteral("/storage/v1/object/public/velto-terminal-updates/production/latest.json");
inline const QString kArchivePath = QStringLiteral("/releases/revodivi-0.3.19.app.tar.gz");

/// The updater against a loopback server, with a release signed by the
/// minisign tool and an installed bundle of its own.
class UpdaterFlow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_directory = new QTemporaryDir;
        const QString path = s_directory->path();
        s_key = new SigningKey(generateSigningKey(path));
        QDir(path).mkdir(QStringLiteral("other"));
        s_otherKey =
            new SigningKey(generateSigningKey(QDir(path).filePath(QStringLiteral("other"))));
        const fs::path base(path.toStdString());
        writeBundle(base / "release" / "VELTO Revodivi.app", "new", 300 * 1024);
        s_archive = new QByteArray(packBundle(base / "release" / "VELTO Revodivi.app", base));
        s_signature = new QString(sign(*s_archive));
        // Same key, but the signed archive holds no application bundle.
        writeBundle(base / "nobundle" / "VELTO Revodivi", "new");
        s_archiveWithoutBundle =
            new QByteArray(packBundle(base / "nobundle" / "VELTO Revodivi", base));
        s_signatureWithoutBundle = new QString(sign(*s_archiveWithoutBundle));
    }
    static void TearDownTestSuite() {
        delete s_signatureWithoutBundle;
        delete s_archiveWithoutBundle;
        delete s_signature;
        delete s_archive;
        delete s_otherKey;
        delete s_key;
        delete s_directory;
    }

    /// Base64 of the signature file of `archive` by the release key, with the
    /// trusted comment `comment` (the release tool's for 0.3.19 on this
    /// test's platform unless given).
    static QString
    sign(const QByteArray& archive,
         const std::string& comment = formatReleaseComment(QStringLiteral("0.3.19"),
                                                           {QStringLiteral("linux-x86_64")}),
         bool legacy = false) {
        return base64(minisignSignature(*s_key, archive, s_directory->path(), legacy, comment));
    }

    void SetUp() override {
        ASSERT_TRUE(m_directory.isValid());
        m_applications = fs::path(m_directory.path().toStdString()) / "Applications";
        writeBundle(installed(), "old");
    }

    fs::path installed() const { return m_applications / "VELTO Revodivi.app"; }

    fs::path downloadFolder() const {
        return fs::path(m_directory.path().toStdString()) / "downloads";
    }

    /// What the updater keeps in its download folder.
    std::map<std::string, QByteArray> downloads() const {
        return fs::exists(downloadFolder()) ? filesBelow(downloadFolder())
                                            : std::map<std::string, QByteArray>();
    }

    /// The configuration of this test's updater.
    UpdaterConfig makeConfig(const std::function<void(UpdaterConfig&)>& adjust = {}) const {
        UpdaterConfig config = makeUpdaterConfig(m_server.url(kManifestPath).toString(),
                                                 s_key->configKey(), QString());
        config.platformKeys = {QStringLiteral("linux-x86_64")};
        config.installedBundle = installed();
        config.downloadDirectory = downloadFolder();
        if (adjust)
            adjust(config);
        return config;
    }

    std::unique_ptr<Updater> makeUpdater(const std::function<void(UpdaterConfig&)>& adjust = {}) {
        auto updater = Updater::create(makeConfig(adjust));
        EXPECT_TRUE(updater.has_value());
        return updater ? std::move(*updater) : nullptr;
    }

    Json manifest(const std::string& version, const QString& archivePath = kArchivePath,
                  const QString& signature = *s_signature) const {
        return {{"version", version},
                {"notes", "Faster scanning"},
                {"pub_date", "2025-03-01T10:00:00Z"},
                {"platforms",
                 {{"linux-x86_64",
                   {{"url", m_server.url(archivePath).toString().toStdString()},
                    {"signature", signature.toStdString()}}}}}};
    }

    void publish(const Json& document) {
        m_server.respond(kManifestPath, {.body = QByteArray::fromStdString(document.dump())});
    }

    void serveArchive(const QByteArray& bytes, TestHttpServer::Response response = {}) {
        response.body = bytes;
        m_server.respond(kArchivePath, std::move(response));
    }

    /// Checks and expects a newer release.
    UpdateDescription found(Updater& updater, CheckOptions options = {}) {
        auto result = QCoro::waitFor(updater.check(std::move(options)));
        EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().toStdString());
        EXPECT_TRUE(result && result->has_value());
        return result && *result ? **result : UpdateDescription{};
    }

    std::expected<UpdateHandle, QString> download(Updater& updater, UpdateHandle rid,
                                                  DownloadOptions options = {}) {
        m_events.clear();
        return QCoro::waitFor(updater.download(
            rid, [this](const DownloadEvent& event) { m_events.push_back(event); },
            std::move(options)));
    }

    qint64 receivedBytes() const {
        qint64 total = 0;
        for (const DownloadEvent& event : m_events)
            total += event.kind == Kind::Progress ? event.chunkLength : 0;
        return total;
    }

    /// Started first, then only Progress, then Finished last.
    void expectEventOrder() const {
        ASSERT_GE(m_events.size(), 3u);
        EXPECT_EQ(m_events.front().kind, Kind::Started);
        EXPECT_EQ(m_events.back().kind, Kind::Finished);
        for (std::size_t index = 1; index + 1 < m_events.size(); ++index)
            EXPECT_EQ(m_events[index].kind, Kind::Progress) << index;
    }

    static inline QTemporaryDir* s_directory = nullptr;
    static inline SigningKey* s_key = nullptr;
    static inline SigningKey* s_otherKey = nullptr;
    static inline QByteArray* s_archive = nullptr;
    static inline QString* s_signature = nullptr;
    static inline QByteArray* s_archiveWithoutBundle = nullptr;
    static inline QString* s_signatureWithoutBundle = nullptr;

    QTemporaryDir m_directory;
    fs::path m_applications;
    TestHttpServer m_server;
    std::vector<DownloadEvent> m_events;
};

} // namespace revodivi::host::testing
