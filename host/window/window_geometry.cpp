#include "host/window/window_geometry.h"

#include <algorithm>
#include <cmath>

namespace revodivi::host {

namespace {

/// lo when v < lo, otherwise the smaller of v and hi: the lower edge wins when
/// the window is larger than the work area.
std::int64_t clampToArea(std::int64_t value, std::int64_t low, std::int64_t high) {
    return value < low ? low : std::min(value, high);
}

std::int64_t roundHalfAway(double value) {
    return static_cast<std::int64_t>(std::llround(value));
}

std::int32_t toCoordinate(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

core::PhysicalPosition clampIntoWorkArea(std::int64_t x, std::int64_t y, const WorkArea& area,
                                         const PhysicalSize& size) {
    return {
        toCoordinate(clampToArea(x, area.x, std::max(area.x, area.x + area.width - size.width))),
        toCoordinate(clampToArea(y, area.y, std::max(area.y, area.y + area.height - size.height)))};
}

core::LogicalSize expandedSize(const WindowGeometryInput& input) {
    const core::LogicalSize wanted = input.savedExpandedSize.value_or(kDefaultExpandedSize);
    const double maxWidth =
        static_cast<double>(input.workArea.width) / input.scale - kExpandedWorkAreaInset;
    const double maxHeight =
        static_cast<double>(input.workArea.height) / input.scale - kExpandedWorkAreaInset;
    return {std::max(std::min(wanted.width, maxWidth), kExpandedMinimumSize.width),
            std::max(std::min(wanted.height, maxHeight), kExpandedMinimumSize.height)};
}

} // namespace

std::optional<WindowState> parseWindowState(std::string_view word) {
    if (word == "expanded")
        return WindowState::Expanded;
    if (word == "compact")
        return WindowState::Compact;
    if (word == "hidden-left")
        return WindowState::HiddenLeft;
    if (word == "hidden-right")
        return WindowState::HiddenRight;
    return std::nullopt;
}

std::int64_t toPhysicalLength(double logical, double scale) {
    return std::max<std::int64_t>(roundHalfAway(logical * scale), 1);
}

WindowGeometry computeWindowGeometry(const WindowGeometryInput& input) {
    WindowGeometry result;
    result.savedExpandedSize = input.savedExpandedSize;
    result.savedPosition = input.savedPosition;

    const bool expanding = input.state == WindowState::Expanded;
    if (!expanding) {
        if (input.innerSize) {
            const core::LogicalSize inner{static_cast<double>(input.innerSize->width) / input.scale,
                                          static_cast<double>(input.innerSize->height) /
                                              input.scale};
            if (inner.height >= kTallStateHeight)
                result.savedExpandedSize = inner;
        }
        if (!result.savedPosition)
            result.savedPosition = input.outerPosition;
    }

    switch (input.state) {
    case WindowState::Expanded:
        result.size = expandedSize(input);
        break;
    case WindowState::Compact:
        result.size = kCompactSize;
        break;
    case WindowState::HiddenLeft:
    case WindowState::HiddenRight:
        result.size = kEdgeTabSize;
        break;
    }
    result.minimumSize = expanding ? kExpandedMinimumSize : kCollapsedMinimumSize;
    result.resizable = expanding;

    const PhysicalSize physical{toPhysicalLength(result.size.width, input.scale),
                                toPhysicalLength(result.size.height, input.scale)};
    const std::int64_t margin = roundHalfAway(kScreenMargin * input.scale);
    const WorkArea& area = input.workArea;
    const std::int64_t rightWithMargin = area.x + area.width - margin - physical.width;

    std::int64_t x = 0;
    std::int64_t y = input.outerPosition.y;
    switch (input.state) {
    case WindowState::Compact:
        x = rightWithMargin;
        break;
    case WindowState::HiddenLeft:
        x = area.x;
        break;
    case WindowState::HiddenRight:
        x = area.x + area.width - physical.width;
        break;
    case WindowState::Expanded:
        if (input.savedPosition) {
            x = input.savedPosition->x;
            y = input.savedPosition->y;
            result.savedPosition.reset();
        } else {
            x = rightWithMargin;
            y = area.y + margin;
        }
        break;
    }
    result.position = clampIntoWorkArea(x, y, area, physical);
    return result;
}

core::PhysicalPosition initialWindowPosition(const WorkArea& workArea, double scale,
                                             std::optional<PhysicalSize> outerSize) {
    const PhysicalSize size =
        outerSize.value_or(PhysicalSize{toPhysicalLength(kDefaultExpandedSize.width, scale),
                                        toPhysicalLength(kDefaultExpandedSize.height, scale)});
    const std::int64_t margin = roundHalfAway(kScreenMargin * scale);
    return clampIntoWorkArea(workArea.x + workArea.width - size.width - margin, workArea.y + margin,
                             workArea, size);
}

} // namespace revodivi::host
