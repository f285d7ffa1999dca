#include "host/scanner/linux/key_repeat_classifier.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace revodivi::host {
namespace {

struct Event {
    bool press;
    std::uint8_t keycode;
    std::uint32_t time;
};

struct RepeatCase {
    std::string name;
    std::vector<Event> events;
    std::vector<KeyEventKind> kinds;
};

class KeyRepeatClassifierTest : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(KeyRepeatClassifierTest, ClassifiesEachEvent) {
    KeyRepeatClassifier classifier;
    std::vector<KeyEventKind> kinds;
    for (const Event& event : GetParam().events)
        kinds.push_back(classifier.classify(event.press, event.keycode, event.time));
    EXPECT_EQ(kinds, GetParam().kinds);
}

constexpr bool kDown = true;
constexpr bool kUp = false;
constexpr std::uint8_t kA = 38;
constexpr std::uint8_t kB = 56;
constexpr std::uint8_t kOne = 10;
using K = KeyEventKind;

INSTANTIATE_TEST_SUITE_P(
    Sequences, KeyRepeatClassifierTest,
    ::testing::Values(
        RepeatCase{"TapIsPressAndRelease", {{kDown, kA, 0}, {kUp, kA, 40}}, {K::Press, K::Release}},
        RepeatCase{"HeldKeyRepeatsWithoutRelease",
                   {{kDown, kA, 0}, {kDown, kA, 660}, {kDown, kA, 700}, {kUp, kA, 720}},
                   {K::Press, K::Repeat, K::Repeat, K::Release}},
        RepeatCase{"HeldKeyRepeatsAsPairsOfTheSameTime",
                   {{kDown, kA, 0},
                    {kUp, kA, 660},
                    {kDown, kA, 660},
                    {kUp, kA, 700},
                    {kDown, kA, 700},
                    {kUp, kA, 710}},
                   {K::Press, K::Release, K::Repeat, K::Release, K::Repeat, K::Release}},
        // A scanner typing "11" may release and press again within one
        // millisecond; the second "1" is a real press.
        RepeatCase{"FastScannerRepeatsADigit",
                   {{kDown, kOne, 1000}, {kUp, kOne, 1003}, {kDown, kOne, 1003}, {kUp, kOne, 1006}},
                   {K::Press, K::Release, K::Press, K::Release}},
        RepeatCase{"PairNeedsTheSameKey",
                   {{kDown, kA, 0}, {kUp, kA, 700}, {kDown, kB, 700}},
                   {K::Press, K::Release, K::Press}},
        RepeatCase{"RollingKeysArePresses",
                   {{kDown, kA, 0}, {kDown, kB, 3}, {kUp, kA, 5}, {kUp, kB, 8}, {kDown, kA, 9}},
                   {K::Press, K::Press, K::Release, K::Release, K::Press}},
        RepeatCase{"ServerTimeWraps",
                   {{kDown, kA, 0xFFFFFFF0u}, {kUp, kA, 200}, {kDown, kA, 200}},
                   {K::Press, K::Release, K::Repeat}}),
    [](const ::testing::TestParamInfo<RepeatCase>& tested) { return tested.param.name; });

} // namespace
} // namespace revodivi::host
