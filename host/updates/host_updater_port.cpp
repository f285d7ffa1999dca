#include "host/updates/host_updater_port.h"

namespace revodivi::host {

QCoro::Task<std::expected<std::optional<updates::FoundRelease>, QString>>
HostUpdaterPort::check(std::chrono::milliseconds timeout) {
    CheckOptions options;
    options.timeout = timeout;
    auto found = co_await m_updater.check(std::move(options));
    if (!found)
        co_return std::unexpected(found.error());
    if (!*found)
        co_return std::optional<updates::FoundRelease>();
    co_return updates::FoundRelease{.handle = (*found)->rid, .version = (*found)->version};
}

QCoro::Task<std::expected<updates::UpdateHandle, QString>>
HostUpdaterPort::download(updates::UpdateHandle release, Progress progress,
                          std::chrono::milliseconds timeout) {
    DownloadOptions options;
    options.timeout = timeout;
    DownloadProgress forward = [progress = std::move(progress)](const DownloadEvent& event) {
        if (!progress)
            return;
        updates::DownloadProgressEvent converted;
        switch (event.kind) {
        case DownloadEvent::Kind::Started:
            converted.kind = updates::DownloadProgressEvent::Kind::Started;
            converted.contentLength = event.contentLength;
            break;
        case DownloadEvent::Kind::Progress:
            converted.kind = updates::DownloadProgressEvent::Kind::Progress;
            converted.chunkLength = event.chunkLength;
            break;
        case DownloadEvent::Kind::Finished:
            converted.kind = updates::DownloadProgressEvent::Kind::Finished;
            break;
        }
        progress(converted);
    };
    co_return co_await m_updater.download(release, std::move(forward), std::move(options));
}

QCoro::Task<std::expected<void, QString>>
HostUpdaterPort::install(updates::UpdateHandle release, updates::UpdateHandle downloaded) {
    co_return co_await m_updater.install(release, downloaded);
}

std::expected<void, QString> HostUpdaterPort::close(updates::UpdateHandle handle) {
    return m_updater.release(handle);
}

QCoro::Task<std::expected<void, QString>> HostUpdaterPort::restart() {
    std::string command = "restart_revodivi";
    state::Json arguments = state::Json::object();
    const state::HostAnswer answer =
        co_await m_bridge.invoke(std::move(command), std::move(arguments));
    if (!answer)
        co_return std::unexpected(QString::fromStdString(answer.error()));
    co_return std::expected<void, QString>();
}

} // namespace revodivi::host
