#include "host/updates/update_download.h"

#include "host/updates/http_fetch.h"
#include "host/updates/minisign.h"
#include "host/updates/update_check.h"

#include <QNetworkAccessManager>

namespace revodivi::host {

QCoro::Task<std::expected<VerifiedArchive, QString>>
downloadRelease(QNetworkAccessManager& network, PlatformRelease release, QString publicKey,
                QString currentVersion, DownloadOptions options, DownloadProgress progress) {
    const QString scheme = release.url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        co_return std::unexpected(
            QStringLiteral("The update archive address is not a web address: %1")
                .arg(release.url.toString()));

    const auto report = [&progress](DownloadEvent event) {
        if (progress)
            progress(event);
    };
    // Named, not temporaries: g++ 12 destroys temporaries of a co_await
    // expression twice when they are passed by value to a coroutine.
    HttpGetRequest request{.url = release.url,
                           .headers = updaterHeaders(QByteArrayLiteral("application/octet-stream"),
                                                     currentVersion, options.headers),
                           .timeout = options.timeout};
    HttpBodyObserver observer{
        .started =
            [&report](std::optional<qint64> length) {
                report({.kind = DownloadEvent::Kind::Started, .contentLength = length});
            },
        .chunk =
            [&report](qint64 length) {
                report({.kind = DownloadEvent::Kind::Progress, .chunkLength = length});
            }};
    auto answer = co_await httpGet(network, std::move(request), std::move(observer));
    if (!answer)
        co_return std::unexpected(answer.error());
    if (answer->status < 200 || answer->status > 299)
        co_return std::unexpected(
            QStringLiteral("The update download answered with status %1").arg(answer->status));
    report({.kind = DownloadEvent::Kind::Finished});

    if (auto verified = verifyReleaseSignature(publicKey, release.signature, answer->body);
        !verified)
        co_return std::unexpected(verified.error());
    co_return VerifiedArchive{.bytes = std::move(answer->body)};
}

} // namespace revodivi::host
