#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace revodivi::host {

/// A handle (`rid`) of something the updater holds for the interface: a
/// release found by a check, or the verified bytes of its download.
using UpdateHandle = std::uint32_t;

/// Extra request headers, in the order they are sent.
using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

struct CheckOptions {
    /// Time limit of the whole request; none means kDefaultCheckTimeout.
    std::optional<std::chrono::milliseconds> timeout;
    HttpHeaders headers;
};

struct DownloadOptions {
    /// Time limit of the whole download; none means no total limit, only the
    /// configured limit of a silence (UpdaterConfig::stallLimit), since an
    /// archive may take long to arrive while it keeps coming.
    std::optional<std::chrono::milliseconds> timeout;
    HttpHeaders headers;
};

/// What a successful check answers when a newer release exists.
struct UpdateDescription {
    UpdateHandle rid = 0;
    QString currentVersion;
    QString version;
    std::optional<QString> date;
    std::optional<QString> body;
    nlohmann::ordered_json rawJson;
};

/// One progress record of a download.
struct DownloadEvent {
    enum class Kind { Started, Progress, Finished };
    Kind kind = Kind::Started;
    /// Started only: the length the server announced, if it did.
    std::optional<qint64> contentLength;
    /// Progress only: bytes received in this chunk.
    qint64 chunkLength = 0;
};

using DownloadProgress = std::function<void(const DownloadEvent&)>;

/// {"rid", "currentVersion", "version", "date"?, "body"?, "rawJson"}.
[[nodiscard]] nlohmann::ordered_json toJson(const UpdateDescription& description);

/// {"event": "Started", "data": {"contentLength"?}}, {"event": "Progress",
/// "data": {"chunkLength"}} or {"event": "Finished"}.
[[nodiscard]] nlohmann::ordered_json toJson(const DownloadEvent& event);

} // namespace revodivi::host
