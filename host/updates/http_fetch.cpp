#include "host/updates/http_fetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <memory>

namespace revodivi::host {

namespace {

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

bool isSuccess(int status) {
    return status >= 200 && status <= 299;
}

} // namespace

bool hasHeader(const HttpHeaders& headers, const QByteArray& name) {
    return std::ranges::any_of(headers, [&name](const auto& header) {
        return header.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

QCoro::Task<std::expected<HttpGetResult, QString>>
httpGet(QNetworkAccessManager& network, HttpGetRequest request, HttpBodyObserver observer) {
    QNetworkRequest networkRequest(request.url);
    for (const auto& [name, value] : request.headers)
        networkRequest.setRawHeader(name, value);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::NoLessSafeRedirectPolicy);

    const std::unique_ptr<QNetworkReply, DeleteLater> reply(network.get(networkRequest));
    // Without a bound the network thread reads as fast as the server sends
    // and queues it all for this thread, which takes it more slowly.
    reply->setReadBufferSize(kUpdateReadBufferBytes);
    // Owns the connections below, so none can reach this frame once it ends.
    QObject context;
    HttpGetResult result;
    bool timedOut = false;
    bool stalled = false;
    bool started = false;
    bool refused = false;
    // A hook's refusal; it ends the transfer like the time limit does.
    std::optional<QString> stopped;

    const auto stop = [&](QString why) {
        stopped = std::move(why);
        // Queued: aborting finishes the reply at once, and this frame must
        // not end while the reply is still delivering its signal.
        if (reply->isRunning())
            QMetaObject::invokeMethod(reply.get(), &QNetworkReply::abort, Qt::QueuedConnection);
    };
    // Headers are final once the first body bytes arrive (redirects are
    // behind us by then) or when the reply ends without a body.
    const auto start = [&]() {
        if (started || refused)
            return started;
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (!isSuccess(result.status)) {
            refused = true;
            return false;
        }
        started = true;
        if (observer.started) {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (auto accepted = observer.started(
                    length.isValid() ? std::optional<qint64>(length.toLongLong()) : std::nullopt);
                !accepted)
                stop(accepted.error());
        }
        return true;
    };
    const auto take = [&]() {
        if (!start() || stopped) {
            reply->readAll();
            return;
        }
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty())
            return;
        if (!observer.chunk) {
            result.body.append(chunk);
            return;
        }
        if (auto kept = observer.chunk(chunk); !kept)
            stop(kept.error());
    };

    // Both queued: aborting finishes the reply at once, and this frame must
    // not end while a timer is still delivering its signal.
    QTimer limit;
    if (request.timeout) {
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &context, [&]() {
            timedOut = true;
            QMetaObject::invokeMethod(reply.get(), &QNetworkReply::abort, Qt::QueuedConnection);
        });
        limit.start(*request.timeout);
    }
    QTimer silence;
    silence.setSingleShot(true);
    silence.setInterval(request.stallLimit);
    QObject::connect(&silence, &QTimer::timeout, &context, [&]() {
        stalled = true;
        QMetaObject::invokeMethod(reply.get(), &QNetworkReply::abort, Qt::QueuedConnection);
    });
    const auto heard = [&silence]() { silence.start(); };
    silence.start();
    QObject::connect(reply.get(), &QNetworkReply::redirected, &context, heard);
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &context, heard);
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &context, heard);
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &context, take);

    co_await reply.get();
    limit.stop();
    silence.stop();

    if (timedOut)
        co_return std::unexpected(QString::fromUtf8(kUpdateRequestTimedOut));
    if (stalled)
        co_return std::unexpected(QString::fromUtf8(kUpdateRequestStalled));
    if (stopped)
        co_return std::unexpected(*stopped);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        co_return std::unexpected(
            QStringLiteral("The update request failed: %1").arg(reply->errorString()));
    if (refused || !isSuccess(status.toInt())) {
        co_return HttpGetResult{.status = status.toInt(), .body = {}};
    }
    if (reply->error() != QNetworkReply::NoError)
        co_return std::unexpected(
            QStringLiteral("The update request failed: %1").arg(reply->errorString()));
    take();
    start();
    if (stopped)
        co_return std::unexpected(*stopped);
    co_return result;
}

} // namespace revodivi::host
