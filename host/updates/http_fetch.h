#pragma once

#include "host/updates/update_config.h"
#include "host/updates/update_types.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <expected>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace revodivi::host {

struct HttpGetRequest {
    QUrl url;
    /// Sent in this order; a later header of the same name replaces an
    /// earlier one.
    HttpHeaders headers;
    /// Limit of the whole exchange, body included; none for no total limit.
    std::optional<std::chrono::milliseconds> timeout;
    /// Limit of every silence, from the request's start on: a server that
    /// accepts and never answers, or stops sending midway, ends the request
    /// whatever its total limit. A large body that keeps coming is never
    /// cut short by it.
    std::chrono::milliseconds stallLimit = kUpdateStallLimit;
};

/// Told about the body of a successful (2xx) answer only. A hook that
/// answers an error stops the transfer, and the error becomes the request's.
struct HttpBodyObserver {
    /// Once, before the first chunk, with the announced length if any.
    std::function<std::expected<void, QString>(std::optional<qint64> contentLength)> started;
    /// Every chunk as it arrives. When set, the body is the hook's to keep:
    /// HttpGetResult::body stays empty, so a large body never sits in memory.
    std::function<std::expected<void, QString>(QByteArrayView chunk)> chunk;
};

struct HttpGetResult {
    int status = 0;
    /// The whole body of a 2xx answer, unless a chunk hook took it; empty for
    /// other statuses.
    QByteArray body;
};

inline constexpr auto kUpdateRequestTimedOut = "The update request timed out";
inline constexpr auto kUpdateRequestStalled = "The update server stopped sending";

/// The most body bytes a request holds in memory before they are handed on:
/// the network stack reads no further ahead, so a fast server cannot grow
/// the process however large the body.
inline constexpr qint64 kUpdateReadBufferBytes = 256 * 1024;

/// GETs `request.url`. Any answer with an HTTP status is a result, whatever
/// the status; a transport failure, the time limit or the stall limit is an
/// error.
[[nodiscard]] QCoro::Task<std::expected<HttpGetResult, QString>>
httpGet(QNetworkAccessManager& network, HttpGetRequest request, HttpBodyObserver observer = {});

/// True when `headers` holds `name` (compared without case).
[[nodiscard]] bool hasHeader(const HttpHeaders& headers, const QByteArray& name);

} // namespace revodivi::host
