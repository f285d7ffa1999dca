#include "core/json_text.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace revodivi::core {
namespace {

/// The JSON library's judgement, for texts without NUL bytes (it takes a NUL
/// for the end of the text); nothing for texts it refuses only because a
/// number is too large for a double, which JSON itself allows.
std::optional<bool> referenceIsValue(const std::string& text) {
    try {
        const auto parsed = nlohmann::json::parse(text);
        (void)parsed;
        return true;
    } catch (const nlohmann::json::out_of_range&) {
        return std::nullopt;
    } catch (const nlohmann::json::parse_error&) {
        return false;
    }
}

std::optional<bool> referenceIsArray(const std::string& text) {
    const auto value = referenceIsValue(text);
    const auto first = text.find_first_not_of(" \t\n\r");
    if (value && *value)
        return text[first] == '[';
    return value;
}

struct ArrayCase {
    const char* name;
    std::string text;
    bool accepted;
};

class JsonArrayTest : public ::testing::TestWithParam<ArrayCase> {};

TEST_P(JsonArrayTest, DecidesLikeTheJsonLibrary) {
    EXPECT_EQ(isOneJsonArray(GetParam().text), GetParam().accepted);
    EXPECT_EQ(referenceIsArray(GetParam().text), GetParam().accepted) << "the table is wrong";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonArrayTest,
    ::testing::Values(
        ArrayCase{"empty_array", "[]", true}, ArrayCase{"spaced", " \t\r\n[ ]\n ", true},
        ArrayCase{"records",
                  R"([{"idempotencyKey":"k-1","lines":[{"q":2,"p":-1.5e+3}],"ok":true,"x":null}])",
                  true},
        ArrayCase{"nested", "[[[[[]]]],[{}],{\"a\":{\"b\":[]}}]", true},
        ArrayCase{"numbers", "[0,-0,1.25,-12E-3,3e7,10]", true},
        ArrayCase{"escapes", R"(["\"\\\/\b\f\n\r\t\u0000\u00e9\uD83D\uDE00"])", true},
        ArrayCase{"raw_utf8", "[\"\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a \xf0\x9f\x98\x80\"]", true},
        ArrayCase{"delete_char", "[\"\x7f\"]", true}, ArrayCase{"object", "{}", false},
        ArrayCase{"null", "null", false}, ArrayCase{"number", "1", false},
        ArrayCase{"string", "\"[]\"", false}, ArrayCase{"empty", "", false},
        ArrayCase{"spaces_only", "   ", false}, ArrayCase{"unclosed", "[1,2", false},
        ArrayCase{"extra_close", "[]]", false}, ArrayCase{"two_values", "[] []", false},
        ArrayCase{"trailing_comma", "[1,]", false}, ArrayCase{"leading_comma", "[,1]", false},
        ArrayCase{"object_trailing_comma", "[{\"a\":1,}]", false},
        ArrayCase{"missing_colon", "[{\"a\" 1}]", false},
        ArrayCase{"unquoted_name", "[{a:1}]", false}, ArrayCase{"mismatched", "[{]}", false},
        ArrayCase{"leading_zero", "[01]", false}, ArrayCase{"bare_minus", "[-]", false},
        ArrayCase{"bare_dot", "[1.]", false}, ArrayCase{"dot_first", "[.5]", false},
        ArrayCase{"empty_exponent", "[1e]", false}, ArrayCase{"plus_sign", "[+1]", false},
        ArrayCase{"hex", "[0x10]", false}, ArrayCase{"nan", "[NaN]", false},
        ArrayCase{"truncated_literal", "[tru]", false},
        ArrayCase{"glued_literal", "[truefalse]", false},
        ArrayCase{"capital_literal", "[True]", false},
        ArrayCase{"raw_newline_in_string", "[\"a\nb\"]", false},
        ArrayCase{"raw_tab_in_string", "[\"a\tb\"]", false},
        ArrayCase{"bad_escape", R"(["\x41"])", false},
        ArrayCase{"short_unicode_escape", R"(["\u12"])", false},
        ArrayCase{"lone_high_surrogate", R"(["\uD83D"])", false},
        ArrayCase{"lone_low_surrogate", R"(["\uDE00"])", false},
        ArrayCase{"high_then_plain", R"(["\uD83Dx"])", false},
        ArrayCase{"invalid_utf8", "[\"\xc3\x28\"]", false},
        ArrayCase{"overlong_utf8", "[\"\xc0\xaf\"]", false},
        ArrayCase{"utf8_outside_string", "[\xc3\xa9]", false},
        ArrayCase{"comment", "[] // note", false},
        ArrayCase{"unterminated_string", "[\"abc", false},
        ArrayCase{"vertical_tab_space", "[\v]", false}),
    [](const ::testing::TestParamInfo<ArrayCase>& row) { return std::string(row.param.name); });

TEST(JsonValueTest, AnyKindOfValueIsOneValue) {
    for (const char* text :
         {"{}", "[]", "42", "-0.5e3", "null", "true", "\"text\"", " {\"a\":[1]} "})
        EXPECT_TRUE(isOneJsonValue(text)) << text;
    for (const char* text : {"", " ", "{} {}", "42 x", "{", "'text'", "[1,]"})
        EXPECT_FALSE(isOneJsonValue(text)) << text;
}

// A NUL byte is not whitespace: "[]" followed by a NUL and more text is not
// one JSON value, although the JSON library stops reading at the NUL.
// JSON puts no limit on the size of a number; a document is stored as given.
TEST(JsonValueTest, NumbersBeyondDoubleRangeAreStillJson) {
    EXPECT_TRUE(isOneJsonArray("[1e400, -1e400, 123456789012345678901234567890]"));
}

TEST(JsonValueTest, NulByteDoesNotEndTheText) {
    const std::string text("[]\0{\"smuggled\":1}", 17);
    EXPECT_FALSE(isOneJsonArray(text));
    EXPECT_FALSE(isOneJsonValue(text));
    EXPECT_FALSE(isOneJsonValue(std::string("{}\0", 3)));
}

// Strings are scanned a word at a time and the scan jumps to the first byte
// that is not plain content; each kind of such byte must be found wherever it
// falls in a word, and so must a plain byte that only looks special to
// the word's arithmetic (one above a quote, a backslash or a control byte).
TEST(JsonStringScanTest, FindsTheFirstSpecialByteAtEveryPositionOfAWord) {
    const std::vector<std::pair<std::string, bool>> inserts = {
        {"\"", false}, // ends the string early: the rest is not JSON
        {"\\n", true},
        {"\\u00e9", true},
        {"\\q", false},
        {"\x1f", false},
        {"\x01", false},
        {"\xc3\xa9", true},
        {"\xf0\x9f\x98\x80", true},
        {"\xc3\x28", false},
        {"\x80", false},
        {"#", true},
        {"]", true},
        {"!", true},
        {"\x7f", true},
        {"\x20", true},
        {"\x1f\"", false},
    };
    for (const auto& [insert, accepted] : inserts) {
        for (std::size_t before = 0; before < 18; ++before) {
            for (std::size_t after : {0, 1, 7, 8, 9}) {
                const std::string text =
                    "[\"" + std::string(before, 'a') + insert + std::string(after, 'b') + "\",1]";
                EXPECT_EQ(isOneJsonArray(text), accepted) << ::testing::PrintToString(text);
            }
        }
    }
}

TEST(JsonArrayDepthTest, DeepNestingNeedsNoRecursion) {
    const std::size_t depth = 2'000'000;
    EXPECT_TRUE(isOneJsonArray(std::string(depth, '[') + std::string(depth, ']')));
    EXPECT_FALSE(isOneJsonArray(std::string(depth, '[') + std::string(depth - 1, ']')));
}

// Random edits of valid documents (and of scalar texts, for the value check) land on every kind of
// near-miss; the check must decide each exactly as the JSON library does.
TEST(JsonArrayDifferentialTest, AgreesWithTheJsonLibraryOnMutatedDocuments) {
    const std::vector<std::string> seeds = {
        R"([{"idempotencyKey":"6f1c-01","lines":[{"productId":"p-1","quantity":2,"priceMinor":1250}],"currency":"USD","note":"\u0634\u0643\u0631"}])",
        R"([ 1, -2.5e-3, true, false, null, "a\"b\\c", {"k": [ {}, [] ]} ])",
        R"("a string")",
        "-12.5e+3",
        " true ",
        "[\"\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85 \xf0\x9f\x98\x80 plain text that runs past eight\"]",
        R"(["\uD83D\uDE00", "\u00e9\u0000", "tab\tnewline\n"])",
    };
    const std::string alphabet =
        "[]{}\",:\\/-+.0123456789eEtrufalsn \t\n\r\x01\x7f\xc3\xa9\xd8\xed\xa0\xf0\x9f";
    std::mt19937 random(1234567);
    auto pick = [&](std::size_t size) {
        return std::uniform_int_distribution<std::size_t>(0, size - 1)(random);
    };
    int accepted = 0;
    for (int round = 0; round < 40'000; ++round) {
        std::string text = seeds[pick(seeds.size())];
        const int edits = 1 + static_cast<int>(pick(3));
        for (int edit = 0; edit < edits && !text.empty(); ++edit) {
            const std::size_t at = pick(text.size());
            switch (pick(3)) {
            case 0:
                text[at] = alphabet[pick(alphabet.size())];
                break;
            case 1:
                text.insert(at, 1, alphabet[pick(alphabet.size())]);
                break;
            default:
                text.erase(at, 1);
                break;
            }
        }
        const auto expected = referenceIsArray(text);
        if (!expected)
            continue;
        accepted += *expected ? 1 : 0;
        ASSERT_EQ(isOneJsonArray(text), *expected) << "text: " << text;
        ASSERT_EQ(isOneJsonValue(text), referenceIsValue(text)) << "text: " << text;
    }
    // Both outcomes must have been exercised in earnest.
    EXPECT_GT(accepted, 1000);
    EXPECT_LT(accepted, 39'000);
}

} // namespace
} // namespace revodivi::core
