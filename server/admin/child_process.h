#pragma once

#include <expected>
#include <string>
#include <vector>

namespace revodivi::admin {

/// What a finished child process left.
struct ChildResult {
    /// The exit status, or -1 when a signal ended it.
    int exitCode = -1;
    std::string output;
    std::string errors;
};

/// Runs `program` (a path, or a name looked up on PATH) with `arguments`,
/// without a shell, and collects its standard output and error. Fails with
/// a text when it cannot be started.
[[nodiscard]] std::expected<ChildResult, std::string>
runChild(const std::string& program, const std::vector<std::string>& arguments);

} // namespace revodivi::admin
