#pragma once

#include "host/updates/release_manifest.h"
#include "host/updates/update_config.h"
#include "host/updates/update_types.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>
#include <qcoro/qcorotask.h>

#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <variant>

namespace revodivi::host {

/// The updater the interface drives: check, download, install and release,
/// each found release and each verified download held under a handle.
///
/// Lives on one thread (the one that made it) and must outlive every task it
/// starts.
class Updater {
public:
    /// Refuses a configuration whose endpoint is not acceptable (see
    /// validateUpdateEndpoint).
    [[nodiscard]] static std::expected<std::unique_ptr<Updater>, QString>
    create(UpdaterConfig config);

    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;
    ~Updater();

    /// None when no strictly newer release is published; otherwise the
    /// release, held under the description's `rid`.
    [[nodiscard]] QCoro::Task<std::expected<std::optional<UpdateDescription>, QString>>
    check(CheckOptions options = {});

    /// Downloads and verifies the archive of the release `rid`; answers the
    /// handle of the verified bytes, which stay in memory.
    [[nodiscard]] QCoro::Task<std::expected<UpdateHandle, QString>>
    download(UpdateHandle rid, DownloadProgress progress, DownloadOptions options = {});

    /// Installs the downloaded bytes `bytesRid` of the release `rid`.
    [[nodiscard]] QCoro::Task<std::expected<void, QString>> install(UpdateHandle rid,
                                                                    UpdateHandle bytesRid);

    /// Frees a release (with any bytes downloaded for it) or downloaded bytes.
    [[nodiscard]] std::expected<void, QString> release(UpdateHandle rid);

private:
    struct PendingRelease {
        QString version;
        PlatformRelease archive;
    };
    struct DownloadedBytes {
        UpdateHandle release = 0;
        QByteArray bytes;
    };
    using Held = std::variant<PendingRelease, DownloadedBytes>;

    explicit Updater(UpdaterConfig config);
    UpdateHandle hold(Held held);

    UpdaterConfig m_config;
    QNetworkAccessManager m_network;
    std::map<UpdateHandle, Held> m_held;
    UpdateHandle m_nextHandle = 1;
};

} // namespace revodivi::host
