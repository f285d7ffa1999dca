#include "host/window/window_geometry.h"

#include <gtest/gtest.h>

namespace revodivi::host {
namespace {

struct GeometryCase {
    const char* name;
    WindowGeometryInput input;
    core::LogicalSize size;
    core::PhysicalPosition position;
    std::optional<core::LogicalSize> savedExpandedSize;
    std::optional<core::PhysicalPosition> savedPosition;
};

void PrintTo(const GeometryCase& c, std::ostream* out) {
    *out << c.name;
}

class WindowGeometryTable : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(WindowGeometryTable, SizePositionAndRememberedFields) {
    const GeometryCase& c = GetParam();
    const WindowGeometry result = computeWindowGeometry(c.input);
    EXPECT_EQ(result.size, c.size);
    EXPECT_EQ(result.position, c.position);
    EXPECT_EQ(result.savedExpandedSize, c.savedExpandedSize);
    EXPECT_EQ(result.savedPosition, c.savedPosition);
    const bool expanded = c.input.state == WindowState::Expanded;
    EXPECT_EQ(result.resizable, expanded);
    EXPECT_EQ(result.minimumSize,
              (expanded ? core::LogicalSize{360, 480} : core::LogicalSize{28, 92}));
}

const WorkArea kLaptop{0, 25, 1440, 875};

INSTANTIATE_TEST_SUITE_P(
    States, WindowGeometryTable,
    ::testing::Values(GeometryCase{"CompactRemembersExpandedGeometry",
                                   {.state = WindowState::Compact,
                                    .workArea = kLaptop,
                                    .scale = 1,
                                    .outerPosition = {982, 43},
                                    .innerSize = PhysicalSize{440, 680}},
                                   {340, 92},
                                   {1082, 43},
                                   core::LogicalSize{440, 680},
                                   core::PhysicalPosition{982, 43}},
                      GeometryCase{"ExpandedRestoresAndForgetsPosition",
                                   {.state = WindowState::Expanded,
                                    .workArea = kLaptop,
                                    .scale = 1,
                                    .outerPosition = {1082, 43},
                                    .savedExpandedSize = core::LogicalSize{440, 680},
                                    .savedPosition = core::PhysicalPosition{982, 43}},
                                   {440, 680},
                                   {982, 43},
                                   core::LogicalSize{440, 680},
                                   std::nullopt},
                      GeometryCase{"SecondExpandedGoesToTopRightWithMargin",
                                   {.state = WindowState::Expanded,
                                    .workArea = kLaptop,
                                    .scale = 1,
                                    .outerPosition = {982, 43},
                                    .savedExpandedSize = core::LogicalSize{440, 680}},
                                   {440, 680},
                                   {982, 43},
                                   core::LogicalSize{440, 680},
                                   std::nullopt},
                      GeometryCase{"SavedSizeLimitedByWorkAreaMinusInset",
                                   {.state = WindowState::Expanded,
                                    .workArea = {0, 0, 1280, 775},
                                    .scale = 1,
                                    .outerPosition = {0, 0},
                                    .savedExpandedSize = core::LogicalSize{1000, 900}},
                                   {1000, 739},
                                   {262, 18},
                                   core::LogicalSize{1000, 900},
                                   std::nullopt},
                      GeometryCase{"MinimumWinsOnATinyWorkArea",
                                   {.state = WindowState::Expanded,
                                    .workArea = {0, 0, 300, 400},
                                    .scale = 1,
                                    .outerPosition = {50, 50}},
                                   {360, 480},
                                   {0, 0},
                                   std::nullopt,
                                   std::nullopt},
                      GeometryCase{"HiddenLeftAtScaleTwoKeepsVerticalPosition",
                                   {.state = WindowState::HiddenLeft,
                                    .workArea = {0, 50, 2880, 1750},
                                    .scale = 2,
                                    .outerPosition = {1964, 86},
                                    .innerSize = PhysicalSize{880, 1360}},
                                   {28, 116},
                                   {0, 86},
                                   core::LogicalSize{440, 680},
                                   core::PhysicalPosition{1964, 86}},
                      GeometryCase{"HiddenRightSitsOnTheEdge",
                                   {.state = WindowState::HiddenRight,
                                    .workArea = kLaptop,
                                    .scale = 1,
                                    .outerPosition = {1082, 300},
                                    .innerSize = PhysicalSize{340, 92},
                                    .savedExpandedSize = core::LogicalSize{440, 680},
                                    .savedPosition = core::PhysicalPosition{982, 43}},
                                   {28, 116},
                                   {1412, 300},
                                   core::LogicalSize{440, 680},
                                   core::PhysicalPosition{982, 43}},
                      GeometryCase{"CollapsedVerticalPositionClampsIntoTheWorkArea",
                                   {.state = WindowState::HiddenLeft,
                                    .workArea = kLaptop,
                                    .scale = 1,
                                    .outerPosition = {500, 880},
                                    .innerSize = PhysicalSize{340, 92},
                                    .savedPosition = core::PhysicalPosition{982, 43}},
                                   {28, 116},
                                   {0, 784},
                                   std::nullopt,
                                   core::PhysicalPosition{982, 43}},
                      GeometryCase{"ShortWindowIsNotRememberedAsExpanded",
                                   {.state = WindowState::Compact,
                                    .workArea = kLaptop,
                                    .scale = 1,
                                    .outerPosition = {0, 100},
                                    .innerSize = PhysicalSize{440, 479}},
                                   {340, 92},
                                   {1082, 100},
                                   std::nullopt,
                                   core::PhysicalPosition{0, 100}}),
    [](const auto& row) { return std::string(row.param.name); });

struct PlacementCase {
    const char* name;
    WorkArea area;
    double scale;
    std::optional<PhysicalSize> outer;
    core::PhysicalPosition expected;
};

class InitialPlacementTable : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(InitialPlacementTable, TopRightCornerOfTheWorkArea) {
    const PlacementCase& c = GetParam();
    EXPECT_EQ(initialWindowPosition(c.area, c.scale, c.outer), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Placement, InitialPlacementTable,
    ::testing::Values(
        PlacementCase{"RetinaScreen", {0, 50, 2880, 1750}, 2, PhysicalSize{880, 1360}, {1964, 86}},
        PlacementCase{
            "TopEdgeWinsOverMargin", {0, 0, 800, 600}, 1, PhysicalSize{440, 680}, {342, 0}},
        PlacementCase{
            "UnreadableSizeUsesDefault", {0, 50, 2880, 1750}, 2, std::nullopt, {1964, 86}},
        PlacementCase{"HalfScaleRoundsHalvesAwayFromZero",
                      {100, 0, 1000, 1000},
                      1.25,
                      std::nullopt,
                      {100 + 1000 - 550 - 23, 23}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(WindowStateWords, OnlyTheExactFourWordsAreStates) {
    EXPECT_EQ(parseWindowState("expanded"), WindowState::Expanded);
    EXPECT_EQ(parseWindowState("compact"), WindowState::Compact);
    EXPECT_EQ(parseWindowState("hidden-left"), WindowState::HiddenLeft);
    EXPECT_EQ(parseWindowState("hidden-right"), WindowState::HiddenRight);
    for (const char* word : {"Expanded", "hidden", "COMPACT", "", " compact", "hidden_left"})
        EXPECT_EQ(parseWindowState(word), std::nullopt) << word;
}

} // namespace
} // namespace revodivi::host
