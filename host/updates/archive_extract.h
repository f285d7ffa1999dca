#pragma once

#include <QByteArrayView>
#include <QString>

#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

namespace revodivi::host {

/// An archive member's path made relative and plain: "./" parts dropped.
/// None for an absolute path or one with a ".." part. An empty result names
/// the archive's root itself.
[[nodiscard]] std::optional<std::filesystem::path> safeMemberPath(std::string_view name);

/// Whether a symbolic link at `linkPath` (relative to the archive root)
/// pointing at `target` stays below the root, judged on the text alone.
[[nodiscard]] bool linkTargetStaysInside(const std::filesystem::path& linkPath,
                                         std::string_view target);

/// Unpacks a gzip-compressed tar archive into the existing directory
/// `destination`. Members with absolute paths, ".." parts, links that lead
/// out of `destination`, or of kinds other than files, directories and links
/// are refused, and so is the whole archive then.
[[nodiscard]] std::expected<void, QString> extractTarGz(QByteArrayView archive,
                                                        const std::filesystem::path& destination);

/// extractTarGz from the archive file `archive`, read in pieces.
[[nodiscard]] std::expected<void, QString>
extractTarGzFile(const std::filesystem::path& archive, const std::filesystem::path& destination);

} // namespace revodivi::host
