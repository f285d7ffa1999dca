#pragma once

#include <QString>

#include <cstddef>
#include <expected>

namespace revodivi::host {

/// Fills `size` bytes from the operating system's random source.
[[nodiscard]] std::expected<void, QString> fillRandom(unsigned char* bytes, std::size_t size);

} // namespace revodivi::host
