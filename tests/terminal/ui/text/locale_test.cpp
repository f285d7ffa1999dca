#include "terminal/ui/text/locale.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string_view>

namespace revodivi::ui {
namespace {

struct StoredCase {
    std::string_view stored;
    Locale expected;
};

void PrintTo(const StoredCase& storedCase, std::ostream* out) {
    *out << '"' << storedCase.stored << '"';
}

class LocaleFromStored : public testing::TestWithParam<StoredCase> {};

TEST_P(LocaleFromStored, OnlyExactlyArSelectsArabic) {
    EXPECT_EQ(localeFromStored(GetParam().stored), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, LocaleFromStored,
                         testing::Values(StoredCase{"ar", Locale::Ar}, StoredCase{"en", Locale::En},
                                         StoredCase{"AR", Locale::En}, StoredCase{"Ar", Locale::En},
                                         StoredCase{"ar-JO", Locale::En},
                                         StoredCase{"ar_JO", Locale::En},
                                         StoredCase{" ar", Locale::En},
                                         StoredCase{"ar ", Locale::En},
                                         StoredCase{"fr", Locale::En}, StoredCase{"", Locale::En}));

TEST(Locale, WordsAndDirections) {
    EXPECT_EQ(localeWord(Locale::En), "en");
    EXPECT_EQ(localeWord(Locale::Ar), "ar");
    EXPECT_EQ(layoutDirection(Locale::En), Qt::LeftToRight);
    EXPECT_EQ(layoutDirection(Locale::Ar), Qt::RightToLeft);
    // The stored word reads back as the same locale.
    for (const Locale locale : {Locale::En, Locale::Ar}) {
        EXPECT_EQ(localeFromStored(localeWord(locale)), locale);
    }
}

} // namespace
} // namespace revodivi::ui
