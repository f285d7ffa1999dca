#include "host/updates/update_download.h"

#include "host/updates/http_fetch.h"
#include "host/updates/release_verification.h"
#include "host/updates/update_check.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTemporaryFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <system_error>

namespace revodivi::host {

namespace {

namespace fs = std::filesystem;

std::unexpected<QString> tooLarge() {
    return std::unexpected(QString::fromUtf8(kUpdateArchiveTooLarge));
}

std::expected<std::unique_ptr<QTemporaryFile>, QString> createDownloadFile(fs::path directory) {
    if (directory.empty())
        directory = fs::path(QFile::encodeName(QDir::tempPath()).toStdString());
    std::error_code error;
    fs::create_directories(directory, error);
    if (error)
        return std::unexpected(QStringLiteral("The update download folder cannot be made: %1")
                                   .arg(QString::fromLocal8Bit(error.message().c_str())));
    // QTemporaryFile makes it readable by its owner only.
    auto file = std::make_unique<QTemporaryFile>(
        QFile::decodeName((directory / "revodivi-update-XXXXXX.tar.gz").c_str()));
    if (!file->open())
        return std::unexpected(
            QStringLiteral("The update download cannot be stored: %1").arg(file->errorString()));
    return file;
}

} // namespace

QCoro::Task<std::expected<VerifiedArchive, QString>>
downloadRelease(QNetworkAccessManager& network, UpdaterConfig config, ReleaseArchive release,
                DownloadOptions options, DownloadProgress progress) {
    if (auto allowed = validateUpdateArchiveUrl(release.archive.url); !allowed)
        co_return std::unexpected(allowed.error());
    auto created = createDownloadFile(config.downloadDirectory);
    if (!created)
        co_return std::unexpected(created.error());
    // Removes the file on every way out until the signature holds.
    const std::unique_ptr<QTemporaryFile> file = std::move(*created);

    const auto report = [&progress](DownloadEvent event) {
        if (progress)
            progress(event);
    };
    const qint64 limit = config.maxArchiveBytes;
    qint64 received = 0;
    // Named, not temporaries: g++ 12 destroys temporaries of a co_await
    // expression twice when they are passed by value to a coroutine.
    HttpGetRequest request{.url = release.archive.url,
                           .headers = updaterHeaders(QByteArrayLiteral("application/octet-stream"),
                                                     config.currentVersion, options.headers),
                           .timeout = options.timeout,
                           .stallLimit = config.stallLimit};
    HttpBodyObserver observer{
        .started = [&report, limit](std::optional<qint64> length) -> std::expected<void, QString> {
            if (length && *length > limit)
                return tooLarge();
            report({.kind = DownloadEvent::Kind::Started, .contentLength = length});
            return {};
        },
        .chunk = [&report, &file, &received,
                  limit](QByteArrayView chunk) -> std::expected<void, QString> {
            if (chunk.size() > limit - received)
                return tooLarge();
            if (file->write(chunk.data(), chunk.size()) != chunk.size())
                return std::unexpected(QStringLiteral("The update download cannot be stored: %1")
                                           .arg(file->errorString()));
            received += chunk.size();
            report({.kind = DownloadEvent::Kind::Progress, .chunkLength = chunk.size()});
            return {};
        }};
    auto answer = co_await httpGet(network, std::move(request), std::move(observer));
    if (!answer)
        co_return std::unexpected(answer.error());
    if (answer->status < 200 || answer->status > 299)
        co_return std::unexpected(
            QStringLiteral("The update download answered with status %1").arg(answer->status));
    if (!file->flush())
        co_return std::unexpected(
            QStringLiteral("The update download cannot be stored: %1").arg(file->errorString()));
    file->close();
    report({.kind = DownloadEvent::Kind::Finished});

    const fs::path path(QFile::encodeName(file->fileName()).toStdString());
    const ExpectedRelease expected{.version = release.version, .platformKeys = config.platformKeys};
    auto verifying = QtConcurrent::run(
        QThreadPool::globalInstance(),
        [publicKey = config.publicKey, signature = release.archive.signature, path, expected]() {
            return verifyReleaseArchive(publicKey, signature, path, expected);
        });
    const std::expected<void, QString> verified = co_await verifying;
    if (!verified)
        co_return std::unexpected(verified.error());
    file->setAutoRemove(false);
    co_return VerifiedArchive{.file = std::make_shared<const DownloadedArchive>(path)};
}

} // namespace revodivi::host
