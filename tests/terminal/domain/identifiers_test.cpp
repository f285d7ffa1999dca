#include "terminal/domain/customer_identifier.h"
#include "terminal/domain/offer_code.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace revodivi::domain {
namespace {

TEST(NormalizeMemberCode, CanonicalFormOfShortCodes) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"vt-ab12cd", "VT-AB12CD"},
        {"VTAB12CD", "VT-AB12CD"},
        {"  Vt-aB12cD\u00A0", "VT-AB12CD"},
        {"VT-AB12", "VT-AB12"},
        {"VTCABCDE", "VT-CABCDE"},
        {"vt-ab12cde", "vt-ab12cde"},
        {"VT--AB12CD", "VT--AB12CD"},
        {" +962 79 123 4567 ", "+962 79 123 4567"},
        {"Jane Doe", "Jane Doe"},
        {"VT-\u0661\u0662\u0663\u0664\u0665\u0666", "VT-\u0661\u0662\u0663\u0664\u0665\u0666"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(normalizeMemberCode(text), expected);
        EXPECT_EQ(normalizeMemberCode(normalizeMemberCode(text)), expected);
    }
}

TEST(IsCustomerIdentifier, MemberCodesAndPhones) {
    struct Case {
        std::string text;
        bool memberOnly;
        bool withPhones;
    };
    const std::vector<Case> cases{
        {"VT-AB12CD", true, true},
        {"vtab12cd", true, true},
        {"VT-AB 12", true, true},
        {"VT-(AB12)", true, true},
        {"VTC-123-456", true, true},
        {"vtc 123 456", true, true},
        {"VT-ABC", false, false},
        {"VT-ABCDEFGHI", false, false},
        {"VTC12", false, false},
        {"VT-AB-12", false, false},
        {"+962 (79) 123-4567", false, true},
        {"+96279123456", false, true},
        {"0791234567", false, true},
        {"1234567", false, false},
        {"1234567890123456", false, false},
        {"12345678", false, true},
        {"+\u0669\u0666\u0662\u0667\u0669\u0661\u0662\u0663\u0664\u0665\u0666", false, false},
        {"Jane Doe", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isCustomerIdentifier(c.text), c.memberOnly);
        EXPECT_EQ(isCustomerIdentifier(c.text, true), c.withPhones);
    }
}

TEST(NormalizeOfflineCustomerCode, MemberCodesAndInternationalNumbers) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"vt-ab12cd", "VT-AB12CD"},
        {"VT-AB 12", "VT-AB 12"},
        {"vt-ab 12", "VT-AB 12"},
        {" vtc-123-456 ", "VTC-123-456"},
        {"00962791234567", "+962791234567"},
        {"\u0660\u0660\u0669\u0666\u0662\u0667\u0669\u0661\u0662\u0663\u0664\u0665\u0666\u0667",
         "+962791234567"},
        {"\u06F0\u06F0962 (79) 123.45-67", "+962791234567"},
        {"+962 79\u00A0123 4567", "+962791234567"},
        {"0791234567", std::nullopt},
        {"+0791234567", std::nullopt},
        {"+1234567", std::nullopt},
        {"+12345678", "+12345678"},
        {"+123456789012345", "+123456789012345"},
        {"+1234567890123456", std::nullopt},
        {"+962-79-abc", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(normalizeOfflineCustomerCode(text), expected);
    }
}

TEST(OfferCodes, RecognisedAndNormalised) {
    struct Case {
        std::string text;
        bool valid;
        std::string normalized;
    };
    const std::vector<Case> cases{
        {"vto-ab0c1d23", true, "VTO-ABOCID23"},
        {"  VTO-ZZZZ7777 ", true, "VTO-ZZZZ7777"},
        {"VTO-ABCD8EFG", false, "VTO-ABCD8EFG"},
        {"VTO-ABCD9EFG", false, "VTO-ABCD9EFG"},
        {"VTO-0123456789ABCDEF0123456789ABCDEF", true, "VTO-0123456789abcdef0123456789abcdef"},
        {"vto-0123456789abcdef0123456789abcde", false, "VTO-0123456789abcdef0123456789abcde"},
        {"vto-0123456789abcdef0123456789abcdef0", false, "VTO-0123456789abcdef0123456789abcdef0"},
        {"VTO-0123456789abcdef0123456789abcdeg", false, "VTO-0123456789abcdef0123456789abcdeg"},
        {"VTOABCDEFGH", false, "VTO-bcdefgh"},
        {"XYZ-ab0c1d23", false, "VTO-ABOCID23"},
        {"VTO-ABC DEFG", false, "VTO-ABC DEFG"},
        {"", false, "VTO-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isOfferCode(c.text), c.valid);
        EXPECT_EQ(normalizeOfferCode(c.text), c.normalized);
        if (c.valid) {
            EXPECT_TRUE(isOfferCode(c.normalized));
            EXPECT_EQ(normalizeOfferCode(c.normalized), c.normalized);
        }
    }
}

TEST(OfferCodes, OnlyTextIsAnOfferCode) {
    EXPECT_TRUE(isOfferCode(Json("vto-ab0c1d23")));
    EXPECT_FALSE(isOfferCode(Json(12345678)));
    EXPECT_FALSE(isOfferCode(Json(nullptr)));
    EXPECT_FALSE(isOfferCode(Json::array({"VTO-ABCDEFGH"})));
}

TEST(OfferCodes, PrefixIsFourCharactersWhateverTheyAre) {
    // Four UTF-16 code units are dropped: here an Arabic prefix.
    EXPECT_EQ(normalizeOfferCode("\u0641\u0641\u0641\u0641abcdefgh"), "VTO-ABCDEFGH");
    // Full case mapping: the long form is lower-cased, ß is upper-cased to SS.
    EXPECT_EQ(normalizeOfferCode("VTO-\u00DFbcdefgh"), "VTO-SSBCDEFGH");
}

} // namespace
} // namespace revodivi::domain
