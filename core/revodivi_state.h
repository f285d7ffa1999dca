#pragma once

#include "core/guarded.h"

#include <cstdint>
#include <optional>
#include <string>

namespace revodivi::core {

struct PhysicalPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

struct LogicalSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};

/// The host's shared state. Each field has its own lock; when two are held
/// together, scannerRunning is taken before scannerStatus.
struct RevodiviState {
    Guarded<bool> scannerRunning{false};
    Guarded<std::optional<PhysicalPosition>> savedPosition{};
    Guarded<std::optional<LogicalSize>> savedExpandedSize{};
    Guarded<std::string> scannerStatus{"unavailable"};
};

} // namespace revodivi::core
