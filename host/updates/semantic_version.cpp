#include "host/updates/semantic_version.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <tuple>

namespace revodivi::host {

namespace {

bool isIdentifierCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool isAllDigits(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

/// A numeric part: digits only, no leading zero, fits in 64 bits.
std::optional<std::uint64_t> numericPart(std::string_view text) {
    if (!isAllDigits(text) || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::vector<std::string_view> splitDots(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos)
            return parts;
        start = dot + 1;
    }
}

std::strong_ordering compareIdentifiers(const std::string& left, const std::string& right) {
    const bool leftNumeric = isAllDigits(left);
    const bool rightNumeric = isAllDigits(right);
    if (leftNumeric && rightNumeric) {
        // No leading zeros, so the longer number is the larger one.
        if (left.size() != right.size())
            return left.size() <=> right.size();
        return left <=> right;
    }
    if (leftNumeric != rightNumeric)
        return leftNumeric ? std::strong_ordering::less : std::strong_ordering::greater;
    return left <=> right;
}

} // namespace

std::strong_ordering SemanticVersion::operator<=>(const SemanticVersion& other) const {
    if (const auto order =
            std::tie(major, minor, patch) <=> std::tie(other.major, other.minor, other.patch);
        order != 0)
        return order;
    // A pre-release ranks below the release it leads up to.
    if (preRelease.empty() || other.preRelease.empty())
        return other.preRelease.size() == preRelease.size() ? std::strong_ordering::equal
               : preRelease.empty()                         ? std::strong_ordering::greater
                                                            : std::strong_ordering::less;
    const std::size_t common = std::min(preRelease.size(), other.preRelease.size());
    for (std::size_t index = 0; index < common; ++index) {
        if (const auto order = compareIdentifiers(preRelease[index], other.preRelease[index]);
            order != 0)
            return order;
    }
    return preRelease.size() <=> other.preRelease.size();
}

std::expected<SemanticVersion, QString> parseSemanticVersion(const QString& text) {
    const auto invalid = [&text] {
        return std::unexpected(QStringLiteral("Invalid semantic version: %1").arg(text));
    };
    const std::string utf8 = text.toStdString();
    std::string_view rest = utf8;
    while (!rest.empty() && rest.front() == 'v')
        rest.remove_prefix(1);

    SemanticVersion version;
    if (const std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
        const std::string_view build = rest.substr(plus + 1);
        for (const std::string_view identifier : splitDots(build)) {
            if (identifier.empty() || !std::ranges::all_of(identifier, isIdentifierCharacter))
                return invalid();
        }
        version.buildMetadata = std::string(build);
        rest = rest.substr(0, plus);
    }
    if (const std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
        for (const std::string_view identifier : splitDots(rest.substr(dash + 1))) {
            if (identifier.empty() || !std::ranges::all_of(identifier, isIdentifierCharacter))
                return invalid();
            if (isAllDigits(identifier) && !numericPart(identifier))
                return invalid();
            version.preRelease.emplace_back(identifier);
        }
        rest = rest.substr(0, dash);
    }
    const std::vector<std::string_view> core = splitDots(rest);
    if (core.size() != 3)
        return invalid();
    const auto major = numericPart(core[0]);
    const auto minor = numericPart(core[1]);
    const auto patch = numericPart(core[2]);
    if (!major || !minor || !patch)
        return invalid();
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

} // namespace revodivi::host
