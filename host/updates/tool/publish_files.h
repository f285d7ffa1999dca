#pragma once

#include <QString>

#include <expected>
#include <filesystem>
#include <string_view>
#include <vector>

namespace revodivi::host::release {

/// Flushes the file at `path` to the storage device.
[[nodiscard]] std::expected<void, QString> flushFile(const std::filesystem::path& path);

/// Flushes `directory` itself, so the renames done in it survive a power
/// failure.
[[nodiscard]] std::expected<void, QString> flushDirectory(const std::filesystem::path& directory);

/// Renames `from` to `to` (one file system) unless something is at `to`
/// already: a publish never replaces a file that a live manifest may name.
[[nodiscard]] std::expected<void, QString> moveWithoutReplacing(const std::filesystem::path& from,
                                                                const std::filesystem::path& to);

/// Writes `bytes` to a new hidden sibling of `path` (".<name>.XXXXXX",
/// readable by all, since the folder is served) and flushes it; answers the
/// sibling, ready to be renamed over `path`. Removes it again on failure.
[[nodiscard]] std::expected<std::filesystem::path, QString>
writeSibling(const std::filesystem::path& path, std::string_view bytes);

/// Renames `from` over `to`, replacing it in one step.
[[nodiscard]] std::expected<void, QString> replaceWith(const std::filesystem::path& from,
                                                       const std::filesystem::path& to);

/// Files a publish run has put into the public folder: removed again when
/// the run ends before keep().
class PublishedFiles {
public:
    PublishedFiles() = default;
    PublishedFiles(const PublishedFiles&) = delete;
    PublishedFiles& operator=(const PublishedFiles&) = delete;
    ~PublishedFiles();

    void add(std::filesystem::path path) { m_paths.push_back(std::move(path)); }
    void keep() { m_paths.clear(); }

private:
    std::vector<std::filesystem::path> m_paths;
};

} // namespace revodivi::host::release
