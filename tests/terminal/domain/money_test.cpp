#include "terminal/domain/currency.h"
#include "terminal/domain/currency_formatter.h"
#include "terminal/domain/money_format.h"
#include "terminal/domain/money_parse.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace revodivi::domain {
namespace {

using testing::failureText;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(Currency, TableOfTheFourCodes) {
    EXPECT_EQ(currencyMinorDigits("USD"), 2);
    EXPECT_EQ(currencyMinorDigits("ILS"), 2);
    EXPECT_EQ(currencyMinorDigits("JOD"), 3);
    EXPECT_EQ(currencyMinorDigits("EUR"), 2);
    EXPECT_EQ(currencyScale("JOD"), 1000);
    EXPECT_EQ(currencyScale("EUR"), 100);
    EXPECT_TRUE(isSupportedCurrency("ILS"));
    EXPECT_FALSE(isSupportedCurrency("usd"));
    EXPECT_FALSE(isSupportedCurrency("GBP"));
    EXPECT_FALSE(isSupportedCurrency(""));
    EXPECT_TRUE(isSupportedCurrency(Json("EUR")));
    EXPECT_FALSE(isSupportedCurrency(Json(840)));
    EXPECT_FALSE(isSupportedCurrency(Json(nullptr)));
}

TEST(Currency, FailuresCarryTheFixedTexts) {
    EXPECT_EQ(failureText([] { return currencyMinorDigits("GBP"); }), "Unsupported currency");
    EXPECT_EQ(failureText([] { return currencyScale("usd"); }), "Unsupported currency");
    EXPECT_EQ(failureText([] { return minorToMajor(1.5, "USD"); }), "Invalid money amount");
    EXPECT_EQ(failureText([] { return minorToMajor(kNaN, "USD"); }), "Invalid money amount");
    EXPECT_EQ(failureText([] { return minorToMajor(9007199254740992.0, "USD"); }),
              "Invalid money amount");
    // The amount is checked before the currency.
    EXPECT_EQ(failureText([] { return minorToMajor(1.5, "GBP"); }), "Invalid money amount");
    EXPECT_EQ(failureText([] { return minorToMajor(5, "GBP"); }), "Unsupported currency");
    EXPECT_DOUBLE_EQ(minorToMajor(1250, "JOD"), 1.25);
    EXPECT_DOUBLE_EQ(minorToMajor(-1250, "USD"), -12.5);
}

struct ParseCase {
    std::string text;
    std::string currency;
    std::optional<std::int64_t> expected;
};

TEST(ParseMoney, ReadsCashierText) {
    const std::vector<ParseCase> cases{
        {"12.5", "USD", 1250},
        {"12.345", "USD", std::nullopt},
        {"12.345", "JOD", 12345},
        {"0", "EUR", 0},
        {" 7 ", "USD", 700},
        {"\t7\u00A0\u3000\uFEFF", "USD", 700},
        {"", "USD", std::nullopt},
        {"   ", "USD", std::nullopt},
        {"007.5", "USD", 750},
        {"0000000000000000000000012", "USD", 1200},
        {"\u0661\u0662\u066B\u0665\u0660", "USD", 1250},
        {"\u06F1\u06F2.\u06F5", "USD", 1250},
        {"1\u0662\u06F3.4", "ILS", 12340},
        {"1,5", "USD", std::nullopt},
        {"-1", "USD", std::nullopt},
        {"+1", "USD", std::nullopt},
        {"1e3", "USD", std::nullopt},
        {".5", "USD", std::nullopt},
        {"5.", "USD", std::nullopt},
        {"1 000", "USD", std::nullopt},
        {"12\u066B5\u066B0", "USD", std::nullopt},
        {"12.5\u066B0", "USD", std::nullopt},
        {"١٢,٥", "USD", std::nullopt},
        {"12.5x", "USD", std::nullopt},
        {"\xFF"
         "12",
         "USD", std::nullopt},
        {"90071992547409.91", "USD", 9007199254740991},
        {"90071992547409.92", "USD", std::nullopt},
        {"9007199254740.991", "JOD", 9007199254740991},
        {"99999999999999999999999999", "USD", std::nullopt},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text + " " + c.currency);
        EXPECT_EQ(parseMoney(c.text, c.currency), c.expected);
    }
}

TEST(ParseMoney, ALongPasteIsReadInOnePass) {
    // Five million digits: read by arbitrary-precision arithmetic, a digit at
    // a time, this paste would hold the register for many minutes (the test
    // time limit stops it); refused by its length it costs one pass.
    const std::string paste(5'000'000, '7');
    const std::string zeros(100'000, '0');
    const std::vector<ParseCase> cases{
        {paste, "USD", std::nullopt},
        {"\u0667" + paste.substr(0, 100'000) + ".5", "JOD", std::nullopt},
        // Leading zeros carry no value, however many.
        {std::string(5'000'000, '0') + "12.5", "USD", 1250},
        {zeros + "9007199254740.991", "JOD", 9007199254740991},
        {zeros, "EUR", 0},
        {zeros + "." + "05", "USD", 5},
        // One significant digit more than the limit has.
        {"10000000000000000", "USD", std::nullopt},
        {"900719925474099.1", "USD", std::nullopt},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text.substr(c.text.size() - std::min<std::size_t>(c.text.size(), 20)) + " " +
                     c.currency);
        EXPECT_EQ(parseMoney(c.text, c.currency), c.expected);
    }
}

TEST(ParseMoney, UnsupportedCurrencyFailsWhateverTheText) {
    EXPECT_EQ(failureText([] { return parseMoney("12.5", "GBP"); }), "Unsupported currency");
    EXPECT_EQ(failureText([] { return parseMoney("nonsense", "GBP"); }), "Unsupported currency");
    EXPECT_EQ(failureText([] { return parseMoney("", ""); }), "Unsupported currency");
}

struct FormatCase {
    double amount;
    std::string currency;
    std::string locale;
    std::string expected;
};

TEST(FormatMoney, UsesTheLocalesCurrencyFormat) {
    const std::vector<FormatCase> cases{
        {123456, "USD", "en", "$1,234.56"},
        {123456, "ILS", "en", "\u20AA1,234.56"},
        {123456, "EUR", "en", "\u20AC1,234.56"},
        {123456, "JOD", "en", "JOD\u00A0123.456"},
        {0, "JOD", "en", "JOD\u00A00.000"},
        {-5, "USD", "en", "-$0.05"},
        {100, "USD", "en", "$1.00"},
        // Exact at the top of the range, where a double of the major units
        // would already have lost the last cent.
        {9007199254740991, "USD", "en", "$90,071,992,547,409.91"},
        {123456, "USD", "ar", "\u200F\u0661\u066C\u0662\u0663\u0664\u066B\u0665\u0666\u00A0US$"},
        {1250, "JOD", "ar", "\u200F\u0661\u066B\u0662\u0665\u0660\u00A0\u062F.\u0623.\u200F"},
        // Any other locale text formats as United States English.
        {123456, "USD", "fr", "$1,234.56"},
        {123456, "USD", "ar-JO", "$1,234.56"},
        {123456, "USD", "", "$1,234.56"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.locale + " " + c.currency + " " + std::to_string(c.amount));
        EXPECT_EQ(formatMoney(c.amount, c.currency, c.locale), c.expected);
    }
}

TEST(FormatMoney, ArabicAsksForArabicIndicDigitsWhateverTheLocaleData) {
    // Newer locale data answers Latin digits for plain "ar"; the formatter
    // names the numbering system, so every platform shows the same digits.
    const icu::Locale arabic(formatterLocaleId("ar"));
    EXPECT_STREQ(arabic.getLanguage(), "ar");
    UErrorCode status = U_ZERO_ERROR;
    const std::string numbers = arabic.getUnicodeKeywordValue<std::string>("nu", status);
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    EXPECT_EQ(numbers, "arab");
    EXPECT_STREQ(formatterLocaleId("en"), "en-US");
    EXPECT_STREQ(formatterLocaleId("ar-JO"), "en-US");

    for (const char* currency : {"USD", "ILS", "JOD", "EUR"}) {
        SCOPED_TRACE(currency);
        const std::string text = formatMoney(1234567890, currency, "ar");
        EXPECT_EQ(text.find_first_of("0123456789"), std::string::npos) << text;
        EXPECT_NE(text.find("١"), std::string::npos) << text;
    }
}

TEST(FormatMoney, DefaultLocaleIsEnglish) {
    EXPECT_EQ(formatMoney(1234, "USD"), "$12.34");
}

TEST(FormatMoney, FailsOnUnsupportedCurrencyBeforeTheAmount) {
    EXPECT_EQ(failureText([] { return formatMoney(100, "GBP"); }), "Unsupported currency");
    EXPECT_EQ(failureText([] { return formatMoney(1.5, "GBP"); }), "Unsupported currency");
    EXPECT_EQ(failureText([] { return formatMoney(1.5, "USD"); }), "Invalid money amount");
    EXPECT_EQ(failureText([] { return formatMoney(kNaN, "USD", "ar"); }), "Invalid money amount");
    EXPECT_EQ(failureText([] { return formatMoney(kInfinity, "USD"); }), "Invalid money amount");
    EXPECT_EQ(failureText([] { return formatMoney(-9007199254740992.0, "USD"); }),
              "Invalid money amount");
}

TEST(FormatMoneyOrDash, DashesWhatCannotBeShown) {
    EXPECT_EQ(formatMoneyOrDash(1.5, "USD"), "\u2014");
    EXPECT_EQ(formatMoneyOrDash(kNaN, "USD"), "\u2014");
    EXPECT_EQ(formatMoneyOrDash(9007199254740992.0, "USD"), "\u2014");
    EXPECT_EQ(formatMoneyOrDash(100, "GBP"), "\u2014");
    EXPECT_EQ(formatMoneyOrDash(100, std::nullopt), "\u2014");
    EXPECT_EQ(formatMoneyOrDash(100, "USD"), "$1.00");
    EXPECT_EQ(formatMoneyOrDash(100, "EUR", "ar"), formatMoney(100, "EUR", "ar"));
}

TEST(FormatFixedDecimal, PlainTextThatParsesBack) {
    const std::vector<FormatCase> cases{
        {1234, "USD", "", "12.34"},
        {5, "USD", "", "0.05"},
        {1500, "JOD", "", "1.500"},
        {0, "JOD", "", "0.000"},
        {-5, "USD", "", "-0.05"},
        {100000, "ILS", "", "1000.00"},
        {9007199254740991, "USD", "", "90071992547409.91"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(formatFixedDecimal(c.amount, c.currency), c.expected);
        if (c.amount >= 0) {
            EXPECT_EQ(parseMoney(c.expected, c.currency), static_cast<std::int64_t>(c.amount));
        }
    }
    EXPECT_EQ(failureText([] { return formatFixedDecimal(1.5, "GBP"); }), "Invalid money amount");
    EXPECT_EQ(failureText([] { return formatFixedDecimal(1, "GBP"); }), "Unsupported currency");
}

TEST(CurrencyFormatterCache, GivesTheSameTextsFromManyThreads) {
    const std::vector<std::string> locales{"en", "ar", "fr", "de"};
    std::vector<std::string> expected;
    for (const std::string& locale : locales) {
        for (const std::string_view currency : kSupportedCurrencies) {
            expected.push_back(CurrencyFormatter::create(locale, currency).format(98765));
        }
    }
    std::vector<std::vector<std::string>> seen(4);
    std::vector<std::thread> threads;
    for (std::size_t worker = 0; worker < seen.size(); ++worker) {
        threads.emplace_back([&, worker] {
            for (int round = 0; round < 50; ++round) {
                seen[worker].clear();
                for (const std::string& locale : locales) {
                    for (const std::string_view currency : kSupportedCurrencies) {
                        seen[worker].push_back(formatMoney(98765, currency, locale));
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const std::vector<std::string>& texts : seen) {
        EXPECT_EQ(texts, expected);
    }
}

} // namespace
} // namespace revodivi::domain
