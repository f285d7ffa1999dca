#pragma once

#include "server/admin/csv_table.h"
#include "server/admin/failure.h"

#include <expected>
#include <string>
#include <vector>

namespace revodivi::admin {

/// The bytes of a file to import (at most 64 MiB).
[[nodiscard]] std::expected<std::string, Failure> readInputFile(const std::string& path);

/// The failure of an import with bad lines: one "FILE:LINE: problem" line
/// each, then the summary; nothing was written.
[[nodiscard]] Failure badLines(const std::string& path, const std::vector<LineError>& errors);

} // namespace revodivi::admin
