#include "terminal/domain/text.h"
#include "terminal/domain/timestamp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace revodivi::domain {
namespace {

TEST(TrimWhiteSpace, RemovesWhatJavaScriptTrims) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"  a b  ", "a b"},
        {"\t\n\v\f\r a \r\n", "a"},
        {"\u00A0\u1680\u2000\u200A\u2028\u2029\u202F\u205F\u3000\uFEFF\u0085a\u00A0", "a"},
        // Zero-width space and other format characters are not white space.
        {"\u200Ba\u200B", "\u200Ba\u200B"},
        {"\u180Ea", "\u180Ea"},
        {"\u3000", ""},
        {"", ""},
        {"\xFF a \xFF", "\xFF a \xFF"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(trimWhiteSpace(text), expected);
    }
}

TEST(Utf8, LengthsAreUtf16CodeUnits) {
    EXPECT_EQ(utf16Length(""), 0u);
    EXPECT_EQ(utf16Length("abc"), 3u);
    EXPECT_EQ(utf16Length("\u0639\u0631\u0628\u064A"), 4u);
    EXPECT_EQ(utf16Length("\U0001F381x"), 3u);
    EXPECT_EQ(utf16Length("\xC0\x80"), 2u);
}

TEST(Utf8, InvalidBytesDecodeOneAtATime) {
    const std::vector<std::pair<std::string, std::vector<char32_t>>> cases{
        {"a\u00E9\u20AC\U0001F600", {U'a', U'\u00E9', U'\u20AC', U'\U0001F600'}},
        {"\xC0\xAF", {kReplacementCharacter, kReplacementCharacter}},
        {"\xED\xA0\x80", {kReplacementCharacter, kReplacementCharacter, kReplacementCharacter}},
        {"\xF4\x90\x80\x80",
         {kReplacementCharacter, kReplacementCharacter, kReplacementCharacter,
          kReplacementCharacter}},
        {"\xE2\x82", {kReplacementCharacter, kReplacementCharacter}},
    };
    for (const auto& [text, expected] : cases) {
        std::vector<char32_t> decoded;
        for (std::size_t position = 0; position < text.size();) {
            decoded.push_back(decodeUtf8(text, position));
        }
        EXPECT_EQ(decoded, expected);
    }
}

TEST(CaseMapping, FullUnicodeMapping) {
    EXPECT_EQ(toUpperCase("abc-\u00DF"), "ABC-SS");
    EXPECT_EQ(toLowerCase("ABC-\u0130"), "abc-i\u0307");
    EXPECT_EQ(toUpperCase("ok"), "OK");
}

TEST(ParseIsoTimestamp, BackendTimestamps) {
    using namespace std::chrono;
    const auto utc = [](int y, unsigned m, unsigned d, int h, int min, int s, int ms) {
        return WallClockMillis{sys_days{year{y} / month{m} / day{d}}} + hours{h} + minutes{min} +
               seconds{s} + milliseconds{ms};
    };
    const std::vector<std::pair<std::string, std::optional<WallClockMillis>>> cases{
        {"2024-05-01T12:30:00Z", utc(2024, 5, 1, 12, 30, 0, 0)},
        {"2024-05-01T12:30:00.123456+00:00", utc(2024, 5, 1, 12, 30, 0, 123)},
        {"2024-05-01 12:30:00.5+03", utc(2024, 5, 1, 9, 30, 0, 500)},
        {"2024-05-01T12:30-0130", utc(2024, 5, 1, 14, 0, 0, 0)},
        {"2024-05-01T12:30:00", utc(2024, 5, 1, 12, 30, 0, 0)},
        {"2024-05-01", utc(2024, 5, 1, 0, 0, 0, 0)},
        {"2024-02-29T24:00:00Z", utc(2024, 3, 1, 0, 0, 0, 0)},
        {"2023-02-29T00:00:00Z", std::nullopt},
        {"2024-13-01T00:00:00Z", std::nullopt},
        {"2024-05-01T25:00:00Z", std::nullopt},
        {"2024-05-01T12:60:00Z", std::nullopt},
        {"2024-05-01T12:30:00.Z", std::nullopt},
        {"2024-05-01T12:30:00+2400", std::nullopt},
        {"2024-05-01T12:30:00Zjunk", std::nullopt},
        {"2024-5-1", std::nullopt},
        {"soon", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parseIsoTimestamp(text), expected);
    }
}

TEST(UtcCalendarDate, FirstTenCharactersOfTheUtcForm) {
    EXPECT_EQ(utcCalendarDate(*parseIsoTimestamp("2024-03-10T23:59:59.999Z")), "2024-03-10");
    EXPECT_EQ(utcCalendarDate(*parseIsoTimestamp("2024-03-11T01:30:00+02:00")), "2024-03-10");
    EXPECT_EQ(utcCalendarDate(*parseIsoTimestamp("1999-12-31T22:00:00-02:00")), "2000-01-01");
}

} // namespace
} // namespace revodivi::domain
