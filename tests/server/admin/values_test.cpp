#include "server/admin/values.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace revodivi::admin {
namespace {

struct AmountCase {
    const char* text;
    int digits;
    std::optional<std::int64_t> minor; ///< none: refused
    const char* error = "";
};

TEST(Amounts, ReadAsMinorUnitsOfTheCurrency) {
    const AmountCase cases[] = {
        {"12", 2, 1200},
        {"12.5", 2, 1250},
        {"0.05", 2, 5},
        {" 7.00 ", 2, 700},
        {"007.10", 2, 710},
        {"1.234", 3, 1234},
        {"90071992547409.91", 2, 9007199254740991},
        {"", 2, std::nullopt, "is empty"},
        {"-1", 2, std::nullopt, "is negative"},
        {"1,50", 2, std::nullopt, "is not an amount"},
        {"1e3", 2, std::nullopt, "is not an amount"},
        {".5", 2, std::nullopt, "is not an amount"},
        {"5.", 2, std::nullopt, "is not an amount"},
        {"١٢", 2, std::nullopt, "is not an amount"},
        {"12.505", 2, std::nullopt, "has more than 2 decimals"},
        {"1.2345", 3, std::nullopt, "has more than 3 decimals"},
        {"90071992547409.92", 2, std::nullopt, "is too large"},
        {"99999999999999999999", 2, std::nullopt, "is too large"},
    };
    for (const AmountCase& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        const auto minor = parseAmount(testCase.text, testCase.digits);
        if (testCase.minor) {
            ASSERT_TRUE(minor.has_value()) << minor.error();
            EXPECT_EQ(*minor, *testCase.minor);
            EXPECT_EQ(*parseAmount(formatAmount(*minor, testCase.digits), testCase.digits), *minor);
        } else {
            ASSERT_FALSE(minor.has_value());
            EXPECT_NE(minor.error().find(testCase.error), std::string::npos) << minor.error();
        }
    }
}

TEST(Amounts, WrittenWithTheCurrencysDecimals) {
    EXPECT_EQ(formatAmount(1250, 2), "12.50");
    EXPECT_EQ(formatAmount(5, 3), "0.005");
    EXPECT_EQ(formatAmount(0, 2), "0.00");
    EXPECT_EQ(formatAmount(-150, 2), "-1.50");
    EXPECT_EQ(formatAmount(9007199254740991, 3), "9007199254740.991");
    EXPECT_EQ(formatPercent(1250), "12.5");
    EXPECT_EQ(formatPercent(2000), "20");
    EXPECT_EQ(formatPercent(5), "0.05");
}

struct TextCase {
    const char* text;
    std::optional<std::string> value; ///< none: refused
};

void expectCases(const std::vector<TextCase>& cases,
                 const std::function<std::expected<std::string, std::string>(const char*)>& read) {
    for (const TextCase& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        const auto value = read(testCase.text);
        if (testCase.value) {
            ASSERT_TRUE(value.has_value()) << value.error();
            EXPECT_EQ(*value, *testCase.value);
        } else {
            EXPECT_FALSE(value.has_value()) << *value;
        }
    }
}

TEST(Values, PhoneNumbersInInternationalForm) {
    expectCases({{"+970 59-123 4567", "+970591234567"},
                 {"00970591234567", "+970591234567"},
                 {"+44 (7700) 900.123", "+447700900123"},
                 {"0591234567", std::nullopt},
                 {"970591234567", std::nullopt},
                 {"+0123456789", std::nullopt},
                 {"+1234567", std::nullopt},
                 {"+1234567890123456", std::nullopt},
                 {"+97059x1234567", std::nullopt},
                 {"59+1234567", std::nullopt}},
                [](const char* text) { return parsePhone(text); });
}

TEST(Values, MemberCodesInTheFormsCardsAndCashiersGive) {
    expectCases({{"vt-ab12cd", "VT-AB12CD"},
                 {"VTAB12CD", "VT-AB12CD"},
                 {" VT-9PLM4R ", "VT-9PLM4R"},
                 {"AB12CD", std::nullopt},
                 {"VT-AB12C", std::nullopt},
                 {"VT-AB12CD7", std::nullopt},
                 {"VT-AB 2CD", std::nullopt},
                 {"VT--AB12CD", std::nullopt}},
                [](const char* text) { return parseMemberCode(text); });
}

TEST(Values, InstantsDatesAndDurations) {
    expectCases({{"2025-03-01", "2025-03-01T00:00:00Z"},
                 {"2025-03-01T09:30Z", "2025-03-01T09:30Z"},
                 {"2025-03-01 09:30:15+02:00", "2025-03-01T09:30:15+02:00"},
                 {"2025-03-01T09:30:15.250-0500", "2025-03-01T09:30:15.250-0500"},
                 {"2025-03-01T09:30", "2025-03-01T09:30Z"},
                 {"now", std::nullopt},
                 {"infinity", std::nullopt},
                 {"2025-02-30", std::nullopt},
                 {"2025-03-01T25:00Z", std::nullopt},
                 {"2025-03-01T09:30+2", std::nullopt},
                 {"2025-03-01T09:30Z junk", std::nullopt}},
                [](const char* text) { return parseInstant(text); });
    expectCases({{"2024-02-29", "2024-02-29"},
                 {"2023-02-29", std::nullopt},
                 {"2025-3-1", std::nullopt},
                 {"0000-01-01", std::nullopt}},
                [](const char* text) { return parseDate(text); });
    expectCases({{"15m", "15 minutes"},
                 {"12h", "720 minutes"},
                 {"2d", "2880 minutes"},
                 {"15 minutes", "15 minutes"},
                 {"7d", "10080 minutes"},
                 {"8d", std::nullopt},
                 {"0m", std::nullopt},
                 {"15", std::nullopt},
                 {"15s", std::nullopt},
                 {"-5m", std::nullopt}},
                [](const char* text) { return parseDuration(text, 7); });
}

TEST(Values, NumbersWithinTheirRanges) {
    EXPECT_EQ(parseWhole("-20", -100, 100), -20);
    EXPECT_EQ(parseWhole("+5", 0, 10), 5);
    EXPECT_FALSE(parseWhole("11", 0, 10).has_value());
    EXPECT_FALSE(parseWhole("1.0", 0, 10).has_value());
    EXPECT_FALSE(parseWhole("9999999999999999999999", 0, kSafeInteger).has_value());
    EXPECT_EQ(parseWhole("9007199254740991", 0, kSafeInteger), kSafeInteger);
    EXPECT_EQ(parsePercent("12.5"), 1250);
    EXPECT_EQ(parsePercent("100"), 10000);
    EXPECT_FALSE(parsePercent("0").has_value());
    EXPECT_FALSE(parsePercent("100.01").has_value());
    EXPECT_EQ(parseDecimal("1.5"), "1.5");
    EXPECT_FALSE(parseDecimal("1,5").has_value());
    EXPECT_FALSE(parseDecimal("-1").has_value());
    EXPECT_FALSE(parseDecimal("1.1234567").has_value());
}

} // namespace
} // namespace revodivi::admin
