#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace revodivi::domain {

using UuidBytes = std::array<std::uint8_t, 16>;

/// The source of randomness for new ids, supplied by the caller (a system
/// random generator in the terminal, a fixed sequence in tests).
class UuidSource {
public:
    virtual ~UuidSource() = default;
    /// Sixteen bytes from a cryptographically strong random generator.
    [[nodiscard]] virtual UuidBytes randomUuidBytes() = 0;
};

/// The bytes as a version-4 UUID: version and variant bits set, lower-case
/// hexadecimal in the 8-4-4-4-12 form.
[[nodiscard]] std::string formatUuidV4(UuidBytes bytes);

[[nodiscard]] std::string newUuidV4(UuidSource& source);

} // namespace revodivi::domain
