#pragma once

#include "terminal/domain/uuid.h"

namespace revodivi::host {

/// New ids from the operating system's cryptographic random source.
class SystemUuids final : public domain::UuidSource {
public:
    SystemUuids();
    [[nodiscard]] domain::UuidBytes randomUuidBytes() override;
};

} // namespace revodivi::host
