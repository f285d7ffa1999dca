#pragma once

#include <expected>
#include <string>
#include <vector>

namespace revodivi::admin {

/// revodivi-admin's exit statuses (listed in server/README.md).
enum class ExitCode : int {
    Done = 0,
    /// Invalid input (a bad value or file row, an unknown merchant) or a
    /// change the database refused; nothing was written.
    Refused = 1,
    /// Unknown verb or option, a missing argument or option value.
    Usage = 2,
    /// The database could not be reached, or the connection was lost.
    Unreachable = 3,
};

/// Why a command stopped: a one-line text, and for file imports one line
/// per bad row printed before it.
struct Failure {
    ExitCode code = ExitCode::Refused;
    std::string text;
    std::vector<std::string> lines;
    /// The SQLSTATE when the database refused; empty otherwise.
    std::string sqlState;
};

using Outcome = std::expected<void, Failure>;

[[nodiscard]] inline std::unexpected<Failure> refuse(std::string text) {
    return std::unexpected(Failure{.code = ExitCode::Refused, .text = std::move(text)});
}

[[nodiscard]] inline std::unexpected<Failure> usageError(std::string text) {
    return std::unexpected(Failure{.code = ExitCode::Usage, .text = std::move(text)});
}

} // namespace revodivi::admin
