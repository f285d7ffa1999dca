#include "host/updates/updater.h"

#include "host/updates/bundle_install.h"
#include "host/updates/update_check.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace revodivi::host {

namespace {

QString unknownHandle(UpdateHandle rid) {
    return QStringLiteral("No update is held under handle %1").arg(rid);
}

} // namespace

std::expected<std::unique_ptr<Updater>, QString> Updater::create(UpdaterConfig config) {
    if (auto valid = validateUpdateEndpoint(config.endpoint); !valid)
        return std::unexpected(valid.error());
    if (config.maxArchiveBytes <= 0)
        return std::unexpected(QStringLiteral("The update archive size limit must be positive"));
    return std::unique_ptr<Updater>(new Updater(std::move(config)));
}

Updater::Updater(UpdaterConfig config)
    : m_config(std::move(config)) {}

Updater::~Updater() = default;

UpdateHandle Updater::hold(Held held) {
    const UpdateHandle rid = m_nextHandle++;
    m_held.emplace(rid, std::move(held));
    return rid;
}

QCoro::Task<std::expected<std::optional<UpdateDescription>, QString>>
Updater::check(CheckOptions options) {
    auto found = co_await checkForRelease(m_network, m_config, std::move(options));
    if (!found)
        co_return std::unexpected(found.error());
    if (!*found)
        co_return std::nullopt;

    ReleaseManifest& manifest = (*found)->manifest;
    const UpdateHandle rid =
        hold(PendingRelease{.version = manifest.version, .archive = (*found)->release});
    co_return UpdateDescription{.rid = rid,
                                .currentVersion = m_config.currentVersion,
                                .version = manifest.versionText,
                                .date = manifest.pubDate,
                                .body = manifest.notes,
                                .rawJson = std::move(manifest.raw)};
}

QCoro::Task<std::expected<UpdateHandle, QString>>
Updater::download(UpdateHandle rid, DownloadProgress progress, DownloadOptions options) {
    const auto held = m_held.find(rid);
    if (held == m_held.end() || !std::holds_alternative<PendingRelease>(held->second))
        co_return std::unexpected(unknownHandle(rid));
    // A copy: the release may be freed while the download runs.
    const PendingRelease release = std::get<PendingRelease>(held->second);

    auto archive = co_await downloadRelease(m_network, m_config, release, std::move(options),
                                            std::move(progress));
    if (!archive)
        co_return std::unexpected(archive.error());
    // Released meanwhile: the file goes with `archive`.
    if (!m_held.contains(rid))
        co_return std::unexpected(unknownHandle(rid));
    co_return hold(HeldDownload{.release = rid, .file = std::move(archive->file)});
}

QCoro::Task<std::expected<void, QString>> Updater::install(UpdateHandle rid,
                                                           UpdateHandle bytesRid) {
    const auto release = m_held.find(rid);
    if (release == m_held.end() || !std::holds_alternative<PendingRelease>(release->second))
        co_return std::unexpected(unknownHandle(rid));
    const auto downloaded = m_held.find(bytesRid);
    if (downloaded == m_held.end() || !std::holds_alternative<HeldDownload>(downloaded->second))
        co_return std::unexpected(unknownHandle(bytesRid));
    const HeldDownload& bytes = std::get<HeldDownload>(downloaded->second);
    if (bytes.release != rid)
        co_return std::unexpected(
            QStringLiteral("The downloaded bytes %1 belong to another release").arg(bytesRid));

    std::filesystem::path installed = m_config.installedBundle;
    if (installed.empty()) {
        auto running = runningApplicationBundle();
        if (!running)
            co_return std::unexpected(running.error());
        installed = std::move(*running);
    }
    // The install shares the file, so it stays while the install reads it
    // even if the handle is released meanwhile.
    auto installing =
        QtConcurrent::run(QThreadPool::globalInstance(), [archive = bytes.file, installed]() {
            return installBundleArchiveFile(archive->path(), installed);
        });
    co_return co_await installing;
}

std::expected<void, QString> Updater::release(UpdateHandle rid) {
    const auto held = m_held.find(rid);
    if (held == m_held.end())
        return std::unexpected(unknownHandle(rid));
    if (std::holds_alternative<PendingRelease>(held->second))
        std::erase_if(m_held, [rid](const auto& entry) {
            const auto* bytes = std::get_if<HeldDownload>(&entry.second);
            return bytes && bytes->release == rid;
        });
    m_held.erase(rid);
    return {};
}

} // namespace revodivi::host
