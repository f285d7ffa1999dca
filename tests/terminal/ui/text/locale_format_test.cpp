#include "terminal/domain/domain_error.h"
#include "terminal/ui/text/locale_format.h"
#include "tests/support/qstring_print.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLocale>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>

namespace revodivi::ui {
namespace {

using testing::HasSubstr;

// Pinned before any date formatter exists. A zone with a half-hour offset and
// no summer time shows that the local zone, not UTC, is applied.
const bool kZonePinned = ::setenv("TZ", "Asia/Kolkata", 1) == 0;

bool isArabicIndicDigit(QChar character) {
    return character.unicode() >= 0x0660 && character.unicode() <= 0x0669;
}

bool isAsciiDigit(QChar character) {
    return character >= u'0' && character <= u'9';
}

// The digits of a text as ASCII, whatever their script.
std::string digitValues(const QString& text) {
    std::string digits;
    for (const QChar character : text) {
        if (character.isDigit()) {
            digits += static_cast<char>('0' + character.digitValue());
        }
    }
    return digits;
}

bool allDigitsArabicIndic(const QString& text) {
    return std::ranges::all_of(text, [](QChar character) {
        return !character.isDigit() || isArabicIndicDigit(character);
    });
}

bool allDigitsAscii(const QString& text) {
    return std::ranges::all_of(
        text, [](QChar character) { return !character.isDigit() || isAsciiDigit(character); });
}

struct NumberCase {
    std::int64_t value;
    const char* english;
    const char* digits;
};

void PrintTo(const NumberCase& numberCase, std::ostream* out) {
    *out << numberCase.value;
}

class FormatNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(FormatNumber, EnglishGroupsWithCommas) {
    EXPECT_EQ(formatNumber(Locale::En, GetParam().value), GetParam().english);
}

TEST_P(FormatNumber, ArabicWritesArabicIndicDigits) {
    const QString arabic = formatNumber(Locale::Ar, GetParam().value);
    EXPECT_TRUE(allDigitsArabicIndic(arabic)) << arabic.toStdString();
    EXPECT_EQ(digitValues(arabic), GetParam().digits);
}

INSTANTIATE_TEST_SUITE_P(Values, FormatNumber,
                         testing::Values(NumberCase{0, "0", "0"}, NumberCase{7, "7", "7"},
                                         NumberCase{1234, "1,234", "1234"},
                                         NumberCase{1234567, "1,234,567", "1234567"},
                                         NumberCase{-42, "-42", "42"}));

TEST(FormatNumber, ArabicGroupsWithTheArabicSeparator) {
    EXPECT_EQ(formatNumber(Locale::Ar, 1234567), "١٬٢٣٤٬٥٦٧");
}

TEST(FormatDateTime, ShortDateAndTimeInTheLocalZone) {
    ASSERT_TRUE(kZonePinned);
    using namespace std::chrono;
    // 09:34 UTC is 15:04 in the pinned zone.
    const system_clock::time_point moment = sys_days{2024y / January / 2} + 9h + 34min;

    const QString english = formatDateTime(Locale::En, moment);
    EXPECT_THAT(english.toStdString(), HasSubstr("1/2/24"));
    EXPECT_THAT(english.toStdString(), HasSubstr("3:04"));
    EXPECT_TRUE(allDigitsAscii(english)) << english.toStdString();

    const QString arabic = formatDateTime(Locale::Ar, moment);
    EXPECT_THAT(arabic.toStdString(), HasSubstr("٣:٠٤"));
    EXPECT_TRUE(allDigitsArabicIndic(arabic)) << arabic.toStdString();
    EXPECT_NE(arabic, english);
}

TEST(FormatMoney, GoesThroughTheDomainFormatterForTheLocaleWord) {
    EXPECT_EQ(formatMoney(Locale::En, 123456, "USD"), "$1,234.56");
    const QString arabic = formatMoney(Locale::Ar, 123456, "USD");
    EXPECT_TRUE(allDigitsArabicIndic(arabic)) << arabic.toStdString();
    EXPECT_EQ(digitValues(arabic), "123456");
    EXPECT_NE(arabic, formatMoney(Locale::En, 123456, "USD"));
}

TEST(FormatMoney, ArabicHoldsALatinSymbolTogetherAndClosesTheAmount) {
    // The formatter's own text, with "US$" between left-to-right marks and a
    // right-to-left mark at the end, added once.
    EXPECT_EQ(formatMoney(Locale::Ar, 123456, "USD"),
              QStringLiteral("\u200F١٬٢٣٤٫٥٦\u00A0\u200EUS$\u200E\u200F"));
    EXPECT_EQ(formatMoney(Locale::Ar, 1250, "JOD"), QStringLiteral("\u200F١٫٢٥٠\u00A0د.أ.\u200F"));
    EXPECT_EQ(formatMoney(Locale::En, 1250, "JOD"), formatMoney(Locale::En, 1250, "JOD").trimmed());
    EXPECT_FALSE(formatMoney(Locale::En, 123456, "USD").contains(QChar(0x200E)));
    EXPECT_EQ(formatMoneyOrDash(Locale::Ar, 250, std::nullopt), kMoneyDash);
}

TEST(FormatMoney, RefusesWhatTheDomainRefuses) {
    EXPECT_THROW((void)formatMoney(Locale::En, 100, "XXX"), domain::DomainError);
    // Beyond 2^53-1 the amount cannot be shown exactly, so it is not shown.
    EXPECT_THROW((void)formatMoney(Locale::En, domain::kMaxSafeInteger + 2, "USD"),
                 domain::DomainError);
}

TEST(FormatMoneyOrDash, DashWhereAnAmountCannotBeShown) {
    EXPECT_EQ(formatMoneyOrDash(Locale::En, 250, "USD"), "$2.50");
    EXPECT_EQ(formatMoneyOrDash(Locale::En, 250, std::nullopt), "—");
    EXPECT_EQ(formatMoneyOrDash(Locale::Ar, 250, "XXX"), "—");
    EXPECT_EQ(formatMoneyOrDash(Locale::Ar, 12.5, "USD"), "—");
    EXPECT_EQ(digitValues(formatMoneyOrDash(Locale::Ar, 250, "USD")), "250");
}

TEST(AsciiNumber, StaysAsciiWhateverTheDefaultLocale) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    EXPECT_EQ(asciiNumber(0), "0");
    EXPECT_EQ(asciiNumber(1234567), "1234567");
    EXPECT_EQ(asciiNumber(-15), "-15");
    QLocale::setDefault(previous);
}

} // namespace
} // namespace revodivi::ui
