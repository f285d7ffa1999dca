#pragma once

#include "core/revodivi_state.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace revodivi::host {

/// The part of a monitor not covered by menu bars and docks, physical pixels.
struct WorkArea {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

struct PhysicalSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
    friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

enum class WindowState { Expanded, Compact, HiddenLeft, HiddenRight };

/// Exact, case-sensitive match of "expanded", "compact", "hidden-left", "hidden-right".
[[nodiscard]] std::optional<WindowState> parseWindowState(std::string_view word);

inline constexpr core::LogicalSize kDefaultExpandedSize{440, 680};
inline constexpr core::LogicalSize kExpandedMinimumSize{360, 480};
inline constexpr core::LogicalSize kCollapsedMinimumSize{28, 92};
inline constexpr core::LogicalSize kCompactSize{340, 92};
inline constexpr core::LogicalSize kEdgeTabSize{28, 116};
inline constexpr double kScreenMargin = 18;
inline constexpr double kExpandedWorkAreaInset = 36;
/// A window at least this tall (logical) is remembered as the expanded size.
inline constexpr double kTallStateHeight = 480;

struct WindowGeometryInput {
    WindowState state = WindowState::Expanded;
    WorkArea workArea;
    double scale = 1.0;
    core::PhysicalPosition outerPosition;
    /// Needed only when collapsing, to remember the expanded size.
    std::optional<PhysicalSize> innerSize;
    std::optional<core::LogicalSize> savedExpandedSize;
    std::optional<core::PhysicalPosition> savedPosition;
};

struct WindowGeometry {
    core::LogicalSize size;
    core::PhysicalPosition position;
    core::LogicalSize minimumSize;
    bool resizable = false;
    /// The remembered fields as they are after the switch.
    std::optional<core::LogicalSize> savedExpandedSize;
    std::optional<core::PhysicalPosition> savedPosition;
};

/// Size, place and remembered geometry of the window in a new state.
[[nodiscard]] WindowGeometry computeWindowGeometry(const WindowGeometryInput& input);

/// Where a freshly opened window goes: the top-right corner of the work area,
/// one margin in. Without a readable outer size, the default expanded size.
[[nodiscard]] core::PhysicalPosition initialWindowPosition(const WorkArea& workArea, double scale,
                                                           std::optional<PhysicalSize> outerSize);

/// Logical to physical pixels: rounded, halves away from zero, at least 1.
[[nodiscard]] std::int64_t toPhysicalLength(double logical, double scale);

} // namespace revodivi::host
