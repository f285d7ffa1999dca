#include "terminal/domain/scan_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace revodivi::domain {
namespace {

using std::chrono::milliseconds;

struct Key {
    std::string text;
    std::int64_t at;
};

// Feeds the keys in order and collects the completed scans.
struct Replay {
    ScanBuffer buffer;
    std::vector<std::string> scans;
};

Replay replay(const std::vector<Key>& keys, ScanBuffer start = {}) {
    Replay result{std::move(start), {}};
    for (const Key& key : keys) {
        ScanStep step = feedScanKey(result.buffer, key.text, milliseconds(key.at));
        result.buffer = std::move(step.buffer);
        if (step.scan) {
            result.scans.push_back(*step.scan);
        }
    }
    return result;
}

std::vector<Key> burst(std::string_view characters, std::int64_t start, std::int64_t gap) {
    std::vector<Key> keys;
    for (const char c : characters) {
        keys.push_back({std::string(1, c), start});
        start += gap;
    }
    return keys;
}

std::vector<Key> then(std::vector<Key> keys, const std::vector<Key>& more) {
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

TEST(FeedScanKey, RecognisesBurstsEndedByEnterOrTab) {
    struct Case {
        const char* name;
        std::vector<Key> keys;
        std::vector<std::string> scans;
    };
    const std::vector<Case> cases{
        {"six fast characters and Enter",
         then(burst("VTAB12", 0, 10), {{"Enter", 60}}),
         {"VTAB12"}},
        {"Tab ends a burst like Enter", then(burst("4006381", 0, 20), {{"Tab", 200}}), {"4006381"}},
        {"five characters are not a scan", then(burst("ABCDE", 0, 10), {{"Enter", 50}}), {}},
        {"Enter on a fresh buffer", {{"Enter", 0}}, {}},
        {"a gap of exactly 80 ms continues",
         then(burst("ABCDEF", 0, 80), {{"Enter", 480}}),
         {"ABCDEF"}},
        {"a gap of 81 ms restarts with that character",
         then(then(burst("XYZ", 0, 10), burst("123456", 101, 10)), {{"Enter", 160}}),
         {"123456"}},
        {"named keys and spaces change nothing",
         {{"A", 0},
          {"Shift", 50},
          {"B", 70},
          {" ", 100},
          {"Control", 120},
          {"C", 140},
          {"D", 150},
          {"\u00A0", 160},
          {"E", 200},
          {"F", 210},
          {"Enter", 220}},
         {"ABCDEF"}},
        {"an ignored key does not refresh the gap",
         {{"A", 0},
          {"B", 10},
          {"C", 20},
          {"D", 30},
          {"E", 40},
          {"Shift", 100},
          {"F", 121},
          {"Enter", 122}},
         {}},
        {"characters outside the BMP are ignored",
         then(then(burst("ABC", 0, 10), {{"\U0001F600", 30}}),
              then(burst("DEF", 40, 10), {{"Enter", 70}})),
         {"ABCDEF"}},
        {"each BMP character counts once, whatever its UTF-8 length",
         {{"\u0661", 0},
          {"\u0662", 10},
          {"\u0663", 20},
          {"\u0664", 30},
          {"\u0665", 40},
          {"\u0666", 50},
          {"Enter", 60}},
         {"\u0661\u0662\u0663\u0664\u0665\u0666"}},
        {"two bursts",
         then(then(burst("111111", 0, 5), {{"Enter", 30}}),
              then(burst("222222", 1000, 5), {{"Tab", 1030}})),
         {"111111", "222222"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(replay(c.keys).scans, c.scans);
    }
}

TEST(FeedScanKey, IgnoredKeysReturnTheBufferUnchanged) {
    const ScanBuffer buffer{"ABC", milliseconds(40)};
    for (const std::string key :
         {"Shift", " ", "\t", "\u3000", "\U0001F600", "", "ab", "\xFF", "\xE2\x82"}) {
        SCOPED_TRACE(key);
        const ScanStep step = feedScanKey(buffer, key, milliseconds(1000));
        EXPECT_EQ(step.buffer, buffer);
        EXPECT_FALSE(step.scan);
    }
}

TEST(FeedScanKey, AcceptedCharacterMovesTheClock) {
    const ScanStep step = feedScanKey(ScanBuffer{}, "x", milliseconds(7));
    EXPECT_EQ(step.buffer, (ScanBuffer{"x", milliseconds(7)}));
    const ScanStep afterGap = feedScanKey(step.buffer, "y", milliseconds(500));
    EXPECT_EQ(afterGap.buffer, (ScanBuffer{"y", milliseconds(500)}));
}

TEST(FeedScanKey, TerminatorLeavesAFreshBuffer) {
    const ScanStep step =
        feedScanKey(ScanBuffer{"ABCDEFG", milliseconds(10)}, "Enter", milliseconds(20));
    EXPECT_EQ(step.scan, "ABCDEFG");
    EXPECT_EQ(step.buffer, ScanBuffer{});
    const ScanStep shortOne =
        feedScanKey(ScanBuffer{"ABC", milliseconds(10)}, "Tab", milliseconds(20));
    EXPECT_FALSE(shortOne.scan);
    EXPECT_EQ(shortOne.buffer, ScanBuffer{});
}

TEST(FeedScanKey, KeepsOnlyTheLast128Characters) {
    std::string characters;
    for (int index = 0; index < 200; ++index) {
        characters.push_back(static_cast<char>('A' + index % 26));
    }
    const Replay result = replay(then(burst(characters, 0, 1), {{"Enter", 200}}));
    ASSERT_EQ(result.scans.size(), 1u);
    EXPECT_EQ(result.scans[0], characters.substr(72));

    // Multi-byte characters are trimmed whole.
    std::vector<Key> arabic;
    for (int index = 0; index < 130; ++index) {
        arabic.push_back({index % 2 == 0 ? "\u0628" : "Z", index});
    }
    const Replay mixed = replay(arabic);
    EXPECT_EQ(mixed.buffer.value.size(), 64u * 2 + 64u);
    EXPECT_TRUE(mixed.buffer.value.starts_with("\u0628Z"));
}

} // namespace
} // namespace revodivi::domain
