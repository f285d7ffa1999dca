#pragma once

#include <QString>

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace revodivi::host {

/// A release version with semantic-versioning precedence. Build metadata is
/// accepted but takes no part in comparisons, so two versions that differ
/// only after "+" are equal.
struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    /// Dot-separated pre-release identifiers; empty for a release.
    std::vector<std::string> preRelease;
    std::string buildMetadata;

    [[nodiscard]] std::strong_ordering operator<=>(const SemanticVersion& other) const;
    [[nodiscard]] bool operator==(const SemanticVersion& other) const {
        return (*this <=> other) == std::strong_ordering::equal;
    }
};

/// Parses "MAJOR.MINOR.PATCH[-PRE][+BUILD]". Leading "v" characters are
/// dropped first, as publishers often tag releases "v1.2.3".
[[nodiscard]] std::expected<SemanticVersion, QString> parseSemanticVersion(const QString& text);

} // namespace revodivi::host
