#pragma once

#include <QString>

#include <expected>
#include <filesystem>
#include <string_view>

namespace revodivi::host {

/// `path` with its extension replaced by "pending": where a save is staged.
[[nodiscard]] std::filesystem::path pendingPath(const std::filesystem::path& path);

/// Replaces the file at `path` with `bytes` so that the old or the new
/// content is visible at every instant, across a crash or a power failure:
/// the bytes go to the ".pending" sibling (created 0600, truncated), which is
/// flushed to the storage device, renamed over `path`, and the directory is
/// flushed. A failure names the failing call; earlier steps stay done (a
/// failed write leaves the pending file for the next save to truncate).
[[nodiscard]] std::expected<void, QString> atomicWrite(const std::filesystem::path& path,
                                                       std::string_view bytes);

} // namespace revodivi::host
