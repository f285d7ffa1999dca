#pragma once

#include "host/updates/downloaded_archive.h"
#include "host/updates/update_config.h"
#include "host/updates/update_download.h"
#include "host/updates/update_types.h"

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
/// starts. Downloads are files in the configured download folder, each
/// removed when its handle is released or the updater goes.
class Updater {
public:
    /// Refuses a configuration whose endpoint is not acceptable (see
    /// validateUpdateEndpoint) or whose archive size limit is not positive.
    [[nodiscard]] static std::expected<std::unique_ptr<Updater>, QString>
    create(UpdaterConfig config);

    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;
    ~Updater();

    /// None when no strictly newer release is published; otherwise the
    /// release, held under the description's `rid`.
    [[nodiscard]] QCoro::Task<std::expected<std::optional<UpdateDescription>, QString>>
    check(CheckOptions options = {});

    /// Downloads and verifies the archive of the release `rid` (see
    /// downloadRelease); answers the handle of the verified archive file.
    [[nodiscard]] QCoro::Task<std::expected<UpdateHandle, QString>>
    download(UpdateHandle rid, DownloadProgress progress, DownloadOptions options = {});

    /// Installs the downloaded archive `bytesRid` of the release `rid`.
    [[nodiscard]] QCoro::Task<std::expected<void, QString>> install(UpdateHandle rid,
                                                                    UpdateHandle bytesRid);

    /// Frees a release (with any archive downloaded for it) or a downloaded
    /// archive, whose file goes with it (or, when an install is reading it,
    /// once the install ends).
    [[nodiscard]] std::expected<void, QString> release(UpdateHandle rid);

private:
    using PendingRelease = ReleaseArchive;
    struct HeldDownload {
        UpdateHandle release = 0;
        std::shared_ptr<const DownloadedArchive> file;
    };
    using Held = std::variant<PendingRelease, HeldDownload>;

    explicit Updater(UpdaterConfig config);
    UpdateHandle hold(Held held);

    UpdaterConfig m_config;
    QNetworkAccessManager m_network;
    std::map<UpdateHandle, Held> m_held;
    UpdateHandle m_nextHandle = 1;
};

} // namespace revodivi::host
