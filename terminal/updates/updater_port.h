#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>

namespace revodivi::updates {

/// A handle of something the native updater holds: a release found by a
/// check, or the verified download of one.
using UpdateHandle = std::uint32_t;

struct FoundRelease {
    UpdateHandle handle = 0;
    QString version;
};

/// One progress record of a download.
struct DownloadProgressEvent {
    enum class Kind { Started, Progress, Finished };
    Kind kind = Kind::Started;
    /// Started only: the length the server announced, if it did.
    std::optional<std::int64_t> contentLength;
    /// Progress only: bytes received in this chunk.
    std::int64_t chunkLength = 0;
};

/// The native updater as the update controller drives it, and the restart
/// that follows an install. Failures carry the updater's fixed English text,
/// which is never shown.
class UpdaterPort {
public:
    using Progress = std::function<void(const DownloadProgressEvent&)>;

    virtual ~UpdaterPort() = default;

    /// None when no newer release is published.
    [[nodiscard]] virtual QCoro::Task<std::expected<std::optional<FoundRelease>, QString>>
    check(std::chrono::milliseconds timeout) = 0;

    /// Downloads and verifies the release `release`; answers the handle of the
    /// verified download.
    [[nodiscard]] virtual QCoro::Task<std::expected<UpdateHandle, QString>>
    download(UpdateHandle release, Progress progress, std::chrono::milliseconds timeout) = 0;

    /// Installs the verified download `downloaded` of `release`.
    [[nodiscard]] virtual QCoro::Task<std::expected<void, QString>>
    install(UpdateHandle release, UpdateHandle downloaded) = 0;

    /// Releases a handle (a release with its download, or a download).
    virtual std::expected<void, QString> close(UpdateHandle handle) = 0;

    /// Restarts the application into the installed version.
    [[nodiscard]] virtual QCoro::Task<std::expected<void, QString>> restart() = 0;
};

} // namespace revodivi::updates
