#pragma once

#include <QString>

#include <expected>
#include <filesystem>

namespace revodivi::host {

/// Writes `bundle` (a directory) as a gzip-compressed tar archive at
/// `output`, every member under the bundle's own name. Owners are not
/// recorded; links that would lead out of the bundle are refused, since the
/// updater would refuse them when unpacking.
[[nodiscard]] std::expected<void, QString> packTarGz(const std::filesystem::path& bundle,
                                                     const std::filesystem::path& output);

} // namespace revodivi::host
