#include "core/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace revodivi::core {
namespace {

struct Utf8Case {
    const char* name;
    std::string bytes;
    bool valid;
};

class Utf8Test : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Test, AcceptsExactlyWellFormedUtf8) {
    EXPECT_EQ(isValidUtf8(GetParam().bytes), GetParam().valid);
}

// Each malformed sequence also appears after eight ASCII bytes, where the
// word-at-a-time path hands over to the byte-wise one.
std::vector<Utf8Case> cases() {
    std::vector<Utf8Case> table = {
        {"empty", "", true},
        {"ascii", "[{\"a\":1}]", true},
        {"arabic", "\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85", true},
        {"three_byte", "\xe2\x82\xac", true},
        {"four_byte", "\xf0\x9f\x98\x80", true},
        {"last_code_point", "\xf4\x8f\xbf\xbf", true},
        {"nul_byte", std::string("a\0b", 3), true},
        {"lone_continuation", "\x80", false},
        {"overlong_slash", "\xc0\xaf", false},
        {"overlong_c1", "\xc1\xbf", false},
        {"overlong_three", "\xe0\x9f\xbf", false},
        {"overlong_four", "\xf0\x8f\xbf\xbf", false},
        {"surrogate", "\xed\xa0\x80", false},
        {"past_last_code_point", "\xf4\x90\x80\x80", false},
        {"f5_lead", "\xf5\x80\x80\x80", false},
        {"ff_byte", "\xff", false},
        {"truncated_two", "\xd8", false},
        {"truncated_four", "\xf0\x9f\x98", false},
        {"bad_third_byte", "\xe2\x82\x41", false},
        {"bad_fourth_byte", "\xf0\x9f\x98\x41", false},
    };
    const std::size_t plain = table.size();
    for (std::size_t index = 1; index < plain; ++index) {
        const Utf8Case& original = table[index];
        table.push_back({original.name, "12345678" + original.bytes + "abcdefgh", original.valid});
    }
    return table;
}

INSTANTIATE_TEST_SUITE_P(Sequences, Utf8Test, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Utf8Case>& row) {
                             return std::string(row.param.name) + "_" + std::to_string(row.index);
                         });

} // namespace
} // namespace revodivi::core
