#pragma once

#include "terminal/domain/uuid.h"

#include <cstdint>

namespace revodivi::testing {

/// Ids that tell apart in order: every byte `fill` but the last, which
/// counts up from `first`.
class CountingUuids final : public domain::UuidSource {
public:
    explicit CountingUuids(std::uint8_t fill = 0, std::uint8_t first = 1)
        : m_fill(fill)
        , m_next(first) {}

    domain::UuidBytes randomUuidBytes() override {
        domain::UuidBytes bytes;
        bytes.fill(m_fill);
        bytes[15] = m_next++;
        return bytes;
    }

private:
    std::uint8_t m_fill;
    std::uint8_t m_next;
};

} // namespace revodivi::testing
