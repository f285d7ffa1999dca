#pragma once

#include <QByteArrayView>
#include <QString>

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>

namespace revodivi::host {

/// The last step of a replacement, run on the new bundle in its place.
using FinishInstall = std::function<std::error_code(const std::filesystem::path& installed)>;

/// Sets the bundle's modification time to now, so the system sees the new
/// version.
[[nodiscard]] std::error_code touchBundle(const std::filesystem::path& bundle);

/// The shallowest directory named "*.app" below `root`, not looking through
/// links; the first in name order when several are equally deep.
[[nodiscard]] std::optional<std::filesystem::path>
findApplicationBundle(const std::filesystem::path& root);

/// Moves `installed` into the directory `aside`, moves `replacement` into
/// its place and runs `finish`. When a step after the first move fails, the
/// new bundle is taken out again and the old one put back.
[[nodiscard]] std::expected<void, QString> replaceBundle(const std::filesystem::path& installed,
                                                         const std::filesystem::path& replacement,
                                                         const std::filesystem::path& aside,
                                                         const FinishInstall& finish = touchBundle);

/// Unpacks `archive` (gzip tar) next to `installed`, finds the application
/// bundle in it and puts it in place of `installed`. The old bundle goes
/// away with the temporary directory once the new one is in place; if it
/// could not be put back after a failure, the temporary directory is kept
/// and the error names it.
[[nodiscard]] std::expected<void, QString>
installBundleArchive(QByteArrayView archive, const std::filesystem::path& installed,
                     const FinishInstall& finish = touchBundle);

/// installBundleArchive from the archive file `archive`.
[[nodiscard]] std::expected<void, QString>
installBundleArchiveFile(const std::filesystem::path& archive,
                         const std::filesystem::path& installed,
                         const FinishInstall& finish = touchBundle);

} // namespace revodivi::host
