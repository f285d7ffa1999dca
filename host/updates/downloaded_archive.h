#pragma once

#include <filesystem>

namespace revodivi::host {

/// A downloaded archive on disk, removed with this object: held by the
/// updater under a handle, and by an install while it reads the file, so
/// releasing the handle in the middle of an install does not pull the file
/// away from it.
class DownloadedArchive {
public:
    explicit DownloadedArchive(std::filesystem::path path)
        : m_path(std::move(path)) {}
    DownloadedArchive(const DownloadedArchive&) = delete;
    DownloadedArchive& operator=(const DownloadedArchive&) = delete;
    ~DownloadedArchive();

    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace revodivi::host
