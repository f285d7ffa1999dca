#pragma once

#include <QString>

#include <expected>

namespace revodivi::host {

inline constexpr auto kAppIdentifier = "com.velto.revodivi";

/// The per-user directory of the terminal's files: on macOS
/// ~/Library/Application Support/com.velto.revodivi, elsewhere
/// $XDG_DATA_HOME (default ~/.local/share) joined with the identifier.
[[nodiscard]] std::expected<QString, QString> resolveAppDataDir();

/// Resolves the directory and creates it with any missing parents.
[[nodiscard]] std::expected<QString, QString> ensureAppDataDir();

} // namespace revodivi::host
