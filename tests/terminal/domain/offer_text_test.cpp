#include "terminal/domain/offer_error_text.h"
#include "terminal/domain/offer_rules.h"
#include "terminal/domain/offer_text.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace revodivi::domain {
namespace {

TEST(OfferTextTable, EveryKeyHasBothLanguages) {
    std::set<std::string_view> keys;
    for (const OfferTextEntry& entry : offerTextTable()) {
        SCOPED_TRACE(entry.key);
        EXPECT_TRUE(keys.insert(entry.key).second) << "duplicate key";
        EXPECT_FALSE(entry.english.empty());
        EXPECT_FALSE(entry.arabic.empty());
        EXPECT_NE(entry.english, entry.arabic);
        EXPECT_EQ(offerText(entry.id, "en"), entry.english);
        EXPECT_EQ(offerText(entry.id, "ar"), entry.arabic);
        EXPECT_EQ(findOfferText(entry.key, "ar"), entry.arabic);
    }
    for (const char* key : {"saleOffer",
                            "removeOffer",
                            "code",
                            "busy",
                            "customer",
                            "percentage",
                            "fixed",
                            "bogo",
                            "minimumLabel",
                            "details",
                            "maximumLabel",
                            "unresolvedCustomer",
                            "customerMismatch",
                            "catalogItemsRequired",
                            "addPurchase",
                            "partialPurchase",
                            "eligible",
                            "freeShort",
                            "recovery",
                            "resume",
                            "checkAgain",
                            "offline",
                            "total",
                            "discount",
                            "net",
                            "confirmHelp",
                            "paidConfirm",
                            "retry",
                            "saving",
                            "cancel",
                            "unresolved",
                            "storage",
                            "title",
                            "locked",
                            "success",
                            "reversed",
                            "branchUnavailable",
                            "rateLimited",
                            "used",
                            "expired",
                            "changed",
                            "identity",
                            "minimum",
                            "started",
                            "limit",
                            "mismatch",
                            "unavailable",
                            "error"}) {
        EXPECT_TRUE(keys.contains(key)) << key;
    }
    EXPECT_EQ(findOfferText("noSuchKey", "en"), std::nullopt);
}

TEST(OfferTextTable, FixedTexts) {
    EXPECT_EQ(offerText(OfferText::busy, "en"), "Checking…");
    EXPECT_EQ(offerText(OfferText::busy, "ar"), "جارٍ التحقق…");
    EXPECT_EQ(offerText(OfferText::paidConfirm, "en"), "Paid — confirm offer");
    EXPECT_EQ(offerText(OfferText::paidConfirm, "ar"), "تم الدفع — تأكيد العرض");
    EXPECT_EQ(offerText(OfferText::saving, "ar"), "جارٍ التأكيد…");
    EXPECT_EQ(offerText(OfferText::title, "en"), "Redeem an offer");
    // Only exactly "ar" is Arabic.
    EXPECT_EQ(offerText(OfferText::title, "ar-JO"), "Redeem an offer");
    EXPECT_EQ(offerText(OfferText::title, "fr"), "Redeem an offer");
}

TEST(OfferErrorText, FirstCodeInTheMessageDecides) {
    const std::vector<std::pair<std::string, OfferText>> cases{
        {"OFFER_BRANCH_UNAVAILABLE", OfferText::branchUnavailable},
        {"OFFER_RATE_LIMITED", OfferText::rateLimited},
        {"OFFER_USED", OfferText::used},
        {"Refused: OFFER_USED (customer)", OfferText::used},
        {"OFFER_EXPIRED", OfferText::expired},
        {"OFFER_CHANGED", OfferText::changed},
        {"OFFER_IDENTITY_REQUIRED", OfferText::identity},
        {"OFFER_MINIMUM_SPEND", OfferText::minimum},
        {"OFFER_NOT_STARTED", OfferText::started},
        {"OFFER_LIMIT_REACHED", OfferText::limit},
        {"OFFER_ITEMS_INVALID", OfferText::mismatch},
        {"OFFER_UNAVAILABLE", OfferText::unavailable},
        {"OFFER_NOT_FOUND", OfferText::unavailable},
        // The table's order, not the message's, decides between two codes.
        {"OFFER_UNAVAILABLE after OFFER_EXPIRED", OfferText::expired},
        {"offer_used", OfferText::error},
        {"Network request failed", OfferText::error},
        {"", OfferText::error},
    };
    for (const auto& [message, key] : cases) {
        SCOPED_TRACE(message);
        EXPECT_EQ(offerErrorText(message, "en"), offerText(key, "en"));
        EXPECT_EQ(offerErrorText(message, "ar"), offerText(key, "ar"));
    }
    EXPECT_EQ(offerErrorText(BackendError{"", "OFFER_EXPIRED", std::nullopt, std::nullopt}, "en"),
              "This offer or its code has expired.");
    EXPECT_EQ(offerErrorText(BackendError{}, "en"),
              "Could not verify the offer. Check the code, amounts and connection.");
    EXPECT_EQ(offerErrorText(std::runtime_error("OFFER_UNAVAILABLE"), "en"),
              "This offer is not available for this store.");
}

TEST(PickLocalizedText, SplitsEnglishAndArabic) {
    struct Case {
        std::optional<std::string> text;
        std::string english;
        std::string arabic;
    };
    const std::vector<Case> cases{
        {"Free coffee | قهوة مجانية", "Free coffee", "قهوة مجانية"},
        {"Free coffee|قهوة مجانية", "Free coffee", "قهوة مجانية"},
        {"Free coffee\nقهوة مجانية", "Free coffee", "قهوة مجانية"},
        {"Free coffee\r\n\r\nقهوة مجانية\n", "Free coffee", "قهوة مجانية"},
        {" | Free coffee |  | قهوة مجانية | ", "Free coffee", "قهوة مجانية"},
        {"قهوة مجانية | Free coffee", "قهوة مجانية | Free coffee", "قهوة مجانية | Free coffee"},
        {"Free | coffee | قهوة", "Free | coffee | قهوة", "Free | coffee | قهوة"},
        {"Free coffee", "Free coffee", "Free coffee"},
        {"10% | ١٠٪", "10% | ١٠٪", "10% | ١٠٪"},
        {"Free coffee | Café gratuit", "Free coffee | Café gratuit", "Free coffee | Café gratuit"},
        {"Café قهوة | قهوة", "Café قهوة | قهوة", "Café قهوة | قهوة"},
        {"", "", ""},
        {std::nullopt, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.value_or("(none)"));
        const std::optional<std::string_view> text =
            c.text ? std::optional<std::string_view>(*c.text) : std::nullopt;
        EXPECT_EQ(pickLocalizedText(text, "en"), c.english);
        EXPECT_EQ(pickLocalizedText(text, "ar"), c.arabic);
        EXPECT_EQ(pickLocalizedText(text, "ar-JO"), c.arabic);
    }
}

TEST(OfferCustomerMatches, TheOffersOwnCustomerOnly) {
    const OfferCustomer owner{"cust-1", "Rana", "+962*****567"};
    const OfferCustomer anonymous{"", "Rana", ""};
    EXPECT_TRUE(offerCustomerMatches(owner, std::nullopt));
    EXPECT_TRUE(offerCustomerMatches(owner, "cust-1"));
    EXPECT_FALSE(offerCustomerMatches(owner, "cust-2"));
    EXPECT_FALSE(offerCustomerMatches(owner, ""));
    EXPECT_FALSE(offerCustomerMatches(anonymous, std::nullopt));
    EXPECT_FALSE(offerCustomerMatches(anonymous, ""));
    EXPECT_FALSE(offerCustomerMatches(std::nullopt, std::nullopt));
}

} // namespace
} // namespace revodivi::domain
