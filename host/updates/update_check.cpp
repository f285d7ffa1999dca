#include "host/updates/update_check.h"

#include "host/updates/http_fetch.h"

#include <QNetworkAccessManager>

namespace revodivi::host {

QByteArray updaterUserAgent(const QString& currentVersion) {
    return QByteArrayLiteral("revodivi-updater/") + currentVersion.toUtf8();
}

HttpHeaders updaterHeaders(const QByteArray& accept, const QString& currentVersion,
                           const HttpHeaders& headers) {
    HttpHeaders all;
    if (!hasHeader(headers, QByteArrayLiteral("Accept")))
        all.append({QByteArrayLiteral("Accept"), accept});
    all.append({QByteArrayLiteral("User-Agent"), updaterUserAgent(currentVersion)});
    all.append(headers);
    return all;
}

QCoro::Task<std::expected<std::optional<FoundRelease>, QString>>
checkForRelease(QNetworkAccessManager& network, UpdaterConfig config, CheckOptions options) {
    const auto current = parseSemanticVersion(config.currentVersion);
    if (!current)
        co_return std::unexpected(current.error());

    // Named, not temporaries: g++ 12 destroys temporaries of a co_await
    // expression twice when they are passed by value to a coroutine.
    HttpGetRequest request{.url = config.endpoint,
                           .headers = updaterHeaders(QByteArrayLiteral("application/json"),
                                                     config.currentVersion, options.headers),
                           .timeout = options.timeout.value_or(kDefaultCheckTimeout),
                           .stallLimit = config.stallLimit};
    QByteArray body;
    const auto tooLarge = []() -> std::expected<void, QString> {
        return std::unexpected(QString::fromUtf8(kUpdateManifestTooLarge));
    };
    HttpBodyObserver observer{
        .started = [&tooLarge](std::optional<qint64> length) -> std::expected<void, QString> {
            if (length && *length > kMaxManifestBytes)
                return tooLarge();
            return {};
        },
        // A server that announces no length, or a false one, is stopped here.
        .chunk = [&body, &tooLarge](QByteArrayView chunk) -> std::expected<void, QString> {
            if (chunk.size() > kMaxManifestBytes - body.size())
                return tooLarge();
            body.append(chunk);
            return {};
        }};
    const auto answer = co_await httpGet(network, std::move(request), std::move(observer));
    if (!answer)
        co_return std::unexpected(answer.error());
    if (answer->status == 204)
        co_return std::nullopt;
    if (answer->status < 200 || answer->status > 299)
        co_return std::unexpected(QString::fromUtf8(kUpdateEndpointStatusFailed));

    auto manifest = parseReleaseManifest(body);
    if (!manifest)
        co_return std::unexpected(manifest.error());
    // Equal and older releases are never offered: no downgrades.
    if (!(manifest->version > *current))
        co_return std::nullopt;
    auto release = selectPlatformRelease(*manifest, config.platformKeys);
    if (!release)
        co_return std::unexpected(release.error());
    co_return FoundRelease{.manifest = std::move(*manifest), .release = std::move(*release)};
}

} // namespace revodivi::host
