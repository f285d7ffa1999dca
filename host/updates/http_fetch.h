#pragma once

#include "host/updates/update_types.h"

#include <QByteArray>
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
    /// Limit of the whole exchange, body included.
    std::optional<std::chrono::milliseconds> timeout;
};

/// Told about the body of a successful (2xx) answer only.
struct HttpBodyObserver {
    /// Once, before the first chunk, with the announced length if any.
    std::function<void(std::optional<qint64> contentLength)> started;
    /// For every chunk received.
    std::function<void(qint64 chunkLength)> chunk;
};

struct HttpGetResult {
    int status = 0;
    /// The whole body of a 2xx answer; empty for other statuses.
    QByteArray body;
};

inline constexpr auto kUpdateRequestTimedOut = "The update request timed out";

/// GETs `request.url`. Any answer with an HTTP status is a result, whatever
/// the status; a transport failure or the time limit is an error.
[[nodiscard]] QCoro::Task<std::expected<HttpGetResult, QString>>
httpGet(QNetworkAccessManager& network, HttpGetRequest request, HttpBodyObserver observer = {});

/// True when `headers` holds `name` (compared without case).
[[nodiscard]] bool hasHeader(const HttpHeaders& headers, const QByteArray& name);

} // namespace revodivi::host
