#include "terminal/domain/offer_text.h"
#include "terminal/ui/text/register_texts.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace revodivi::ui {
namespace {

constexpr Locale kLocales[] = {Locale::En, Locale::Ar};

QString qs(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string localeName(Locale locale) {
    return std::string(localeWord(locale));
}

bool hasArabicLetter(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar character) {
        return character.isLetter() && character.script() == QChar::Script_Arabic;
    });
}

TEST(RegisterTexts, HoldExactlyTheRegisterKeys) {
    const std::set<std::string_view> expected{
        "storageFailed",
        "currencyUnavailable",
        "connectionError",
        "nativeRequired",
        "pairError",
        "switchBlocked",
        "switchError",
        "merchantConnected",
        "pairedOffline",
        "register",
        "pairedRevodivi",
        "checkingMerchant",
        "demoStatus",
        "connectMerchant",
        "pairAgain",
        "switchMerchant",
        "versionLabel",
        "scannerPermission",
        "scannerUnavailable",
        "scannerRestart",
        "scannerRestartAfterSale",
        "enableScanner",
        "restartScanner",
        "retryScanner",
        "scannerPermissionFollowUp",
        "scannerPermissionError",
        "pending",
        "customer",
        "customerPlaceholder",
        "find",
        "clear",
        "balance",
        "points",
        "loadMore",
        "chooseCustomer",
        "customerNotFound",
        "lookupFailed",
        "onlineLookupRequired",
        "offlineCustomer",
        "sampleCustomer",
        "unknownProduct",
        "items",
        "emptyTitle",
        "emptyBody",
        "manualPrice",
        "optionalItemName",
        "optionalNamePlaceholder",
        "add",
        "invalidAmount",
        "saleItem",
        "quantity",
        "decrease",
        "increase",
        "remove",
        "discount",
        "useReserved",
        "redemptionRange",
        "redemptionDeduction",
        "onlineRedemptionRequired",
        "total",
        "earns",
        "noRedemptionEarnings",
        "markPaid",
        "completeWithRedemption",
        "saving",
        "details",
        "ruleUnit",
        "ruleVersionLabel",
        "exactNote",
        "close",
        "customerRequired",
        "invalidSale",
        "demoSale",
        "redemptionComplete",
        "saleNoPoints",
        "saleQueued",
        "needsReview",
        "reversed",
        "discountUnconfirmed",
        "discountLimitError",
        "discountDailyError",
        "discountBalanceError",
        "discountRefreshError",
        "discountDisabledError",
        "discountTotalError",
        "discountInvalidError",
        "history",
        "reversalHelp",
        "noSales",
        "reverseSale",
        "reason",
        "confirmReversal",
        "historyFailed",
        "reversalFailed",
        "recovery",
        "recoveryHelp",
        "queueEmpty",
        "retrySale",
        "cancelUnsent",
        "recovered",
        "retryUnconfirmed",
        "unsentCancelled",
        "alreadyRecorded",
        "updateCheck",
        "language",
        "compact",
        "hide",
        "expand",
        "connected",
        "offline",
        "demo",
        "merchantPaused",
        "internetAvailable",
        "restoringRegister",
        "secureStoragePrompt",
        "pairTitle",
        "pairBody",
        "pairCode",
        "pairAction",
        "pairing",
        "updateChecking",
        "updateDownloading",
        "updateReady",
        "updateInstalling",
        "updateError",
        "updateRetry",
        "updateInstall",
        "updateWait",
    };
    ASSERT_EQ(expected.size(), 128U);
    ASSERT_EQ(allTextKeys().size(), expected.size());

    std::set<std::string_view> names;
    for (const TextKey key : allTextKeys()) {
        EXPECT_TRUE(names.insert(keyName(key)).second) << "duplicate " << keyName(key);
    }
    EXPECT_EQ(names, expected);
    EXPECT_EQ(keyName(TextKey::register_), "register");
}

TEST(RegisterTexts, EveryKeyHasItsOwnTextInBothLanguages) {
    std::set<QString> names;
    for (const TextKey key : allTextKeys()) {
        names.insert(qs(keyName(key)));
    }
    // The two English words that are spelt like their keys.
    const std::set<TextKey> englishLikeName{TextKey::pending, TextKey::points};

    for (const TextKey key : allTextKeys()) {
        SCOPED_TRACE(keyName(key));
        const QString english = text(Locale::En, key);
        const QString arabic = text(Locale::Ar, key);
        EXPECT_FALSE(english.trimmed().isEmpty());
        EXPECT_FALSE(arabic.trimmed().isEmpty());
        EXPECT_NE(english, arabic);
        EXPECT_FALSE(names.contains(arabic)) << arabic.toStdString();
        if (englishLikeName.contains(key)) {
            EXPECT_EQ(english, qs(keyName(key)));
        } else {
            EXPECT_FALSE(names.contains(english)) << english.toStdString();
        }
    }
}

TEST(RegisterTexts, EachLanguageIsWrittenInItsOwnScript) {
    for (const TextKey key : allTextKeys()) {
        SCOPED_TRACE(keyName(key));
        // The language button names the other language in that language.
        const bool isLanguageButton = key == TextKey::language;
        EXPECT_EQ(hasArabicLetter(text(Locale::Ar, key)), !isLanguageButton);
        EXPECT_EQ(hasArabicLetter(text(Locale::En, key)), isLanguageButton);
    }
}

TEST(RegisterTexts, PlaceholdersAppearOnceWhereTheyBelongAndNowhereElse) {
    struct Placeholder {
        QString name;
        std::vector<TextKey> keys;
    };
    const std::vector<Placeholder> placeholders{
        {"{min}", {TextKey::redemptionRange}},
        {"{max}", {TextKey::redemptionRange}},
        {"{points}", {TextKey::redemptionDeduction}},
        {"{amount}", {TextKey::redemptionDeduction}},
        {"{version}",
         {TextKey::updateDownloading, TextKey::updateReady, TextKey::updateInstalling}},
        {"{progress}", {TextKey::updateDownloading}},
    };
    for (const Locale locale : kLocales) {
        for (const TextKey key : allTextKeys()) {
            SCOPED_TRACE(localeName(locale) + " " + std::string(keyName(key)));
            const QString value = text(locale, key);
            qsizetype carried = 0;
            for (const Placeholder& placeholder : placeholders) {
                const bool carries =
                    std::ranges::find(placeholder.keys, key) != placeholder.keys.end();
                EXPECT_EQ(value.count(placeholder.name), carries ? 1 : 0)
                    << placeholder.name.toStdString();
                carried += carries ? 1 : 0;
            }
            // No other brace: a misspelt placeholder would reach the screen.
            EXPECT_EQ(value.count(u'{'), carried);
            EXPECT_EQ(value.count(u'}'), carried);
        }
    }
}

struct VerbatimRow {
    TextKey key;
    std::string_view english;
    std::optional<std::string_view> arabic;
};

void PrintTo(const VerbatimRow& row, std::ostream* out) {
    *out << keyName(row.key);
}

class RegisterTextsVerbatim : public testing::TestWithParam<VerbatimRow> {};

TEST_P(RegisterTextsVerbatim, MatchCharacterForCharacter) {
    const VerbatimRow& row = GetParam();
    EXPECT_EQ(text(Locale::En, row.key).toStdString(), row.english);
    if (row.arabic) {
        EXPECT_EQ(text(Locale::Ar, row.key).toStdString(), *row.arabic);
    }
}

// Rows with typographic punctuation, placeholders, and the Arabic whose form
// matters (the points word after a number, the reordered deduction).
INSTANTIATE_TEST_SUITE_P(
    Rows, RegisterTextsVerbatim,
    testing::Values(
        VerbatimRow{TextKey::storageFailed,
                    "Could not access safe local storage. Keep this sale open and restart the "
                    "terminal before continuing.",
                    std::nullopt},
        VerbatimRow{TextKey::pairedOffline, "Paired — currently offline",
                    "الجهاز مرتبط — غير متصل حالياً"},
        VerbatimRow{TextKey::checkingMerchant, "Checking merchant connection…",
                    "جارٍ التحقق من اتصال التاجر…"},
        VerbatimRow{TextKey::demoStatus, "Demo mode — no merchant connected",
                    "الوضع التجريبي — غير متصل بتاجر"},
        VerbatimRow{TextKey::scannerPermissionFollowUp,
                    "Enable VELTO Revodivi in Input Monitoring, then return here. The terminal "
                    "retries automatically.",
                    std::nullopt},
        VerbatimRow{TextKey::pending, "pending", "قيد الانتظار"},
        VerbatimRow{TextKey::customerPlaceholder, "Barcode, phone number, or customer name",
                    std::nullopt},
        VerbatimRow{TextKey::balance, "Available balance", "الرصيد المتاح"},
        VerbatimRow{TextKey::points, "points", "نقطة"},
        VerbatimRow{TextKey::sampleCustomer, "Rania B.", std::nullopt},
        VerbatimRow{TextKey::saleItem, "Sale", "عملية بيع"},
        VerbatimRow{TextKey::useReserved, "Use customer’s reserved reward", std::nullopt},
        VerbatimRow{TextKey::redemptionRange, "Allowed: {min}–{max}", "الخصم المسموح: {min}–{max}"},
        VerbatimRow{TextKey::redemptionDeduction, "{points} points → {amount} off",
                    "خصم {amount} مقابل {points} نقطة"},
        VerbatimRow{TextKey::markPaid, "Paid — award points", "تم الدفع — أضف النقاط"},
        VerbatimRow{TextKey::saving, "Confirming…", "جارٍ التأكيد…"},
        VerbatimRow{TextKey::ruleUnit,
                    "points per currency unit. Purchases using points do not earn new points.",
                    std::nullopt},
        VerbatimRow{TextKey::reversed, "Reversed", "تم عكس العملية"},
        VerbatimRow{TextKey::discountLimitError,
                    "Discount exceeds the store’s redemption limits. No points were deducted for "
                    "this attempt.",
                    std::nullopt},
        VerbatimRow{TextKey::recoveryHelp,
                    "Saved sales stay here until the server confirms them. Discount retries "
                    "require the customer and checkout to still be present.",
                    std::nullopt},
        VerbatimRow{TextKey::language, "العربية", "English"},
        VerbatimRow{TextKey::offline, "Offline — sales will sync later",
                    "غير متصل — ستتم المزامنة لاحقاً"},
        VerbatimRow{TextKey::pairBody,
                    "Create a one-time code in Merchant Portal → Universal POS Revodivi.",
                    "أنشئ رمزاً لمرة واحدة من بوابة التاجر ← طرفية نقاط البيع الشاملة."},
        VerbatimRow{TextKey::pairing, "Pairing…", std::nullopt},
        VerbatimRow{TextKey::updateChecking, "Checking for terminal updates…", std::nullopt},
        VerbatimRow{TextKey::updateDownloading, "Downloading update {version}{progress}",
                    "جارٍ تنزيل التحديث {version}{progress}"},
        VerbatimRow{TextKey::updateReady, "Revodivi update {version} is ready",
                    "تحديث الطرفية {version} جاهز"},
        VerbatimRow{TextKey::updateInstalling, "Installing update {version}…",
                    "جارٍ تثبيت التحديث {version}…"}),
    [](const testing::TestParamInfo<VerbatimRow>& row) {
        return std::string(keyName(row.param.key));
    });

TEST(FillPlaceholders, ReplacesEachPlaceholderWithItsValue) {
    EXPECT_EQ(fill(text(Locale::En, TextKey::redemptionRange),
                   {{u"{min}", "$1.00"}, {u"{max}", "$12.50"}}),
              "Allowed: $1.00–$12.50");
    EXPECT_EQ(fill(text(Locale::Ar, TextKey::redemptionDeduction),
                   {{u"{points}", "١٢٠"}, {u"{amount}", "١٫٢٠ US$"}}),
              "خصم ١٫٢٠ US$ مقابل ١٢٠ نقطة");
}

TEST(FillPlaceholders, EmptyValueLeavesNothingBehind) {
    const QString downloading = text(Locale::En, TextKey::updateDownloading);
    EXPECT_EQ(fill(downloading, {{u"{version}", "1.4.0"}, {u"{progress}", ""}}),
              "Downloading update 1.4.0");
    EXPECT_EQ(fill(downloading, {{u"{version}", "1.4.0"}, {u"{progress}", " · 40%"}}),
              "Downloading update 1.4.0 · 40%");
}

TEST(FillPlaceholders, ValuesAreNeverSearchedAgain) {
    // A customer or version text that happens to hold a placeholder stays
    // exactly as given, whatever the order of the values.
    EXPECT_EQ(fill("{points} → {amount}", {{u"{points}", "{amount}"}, {u"{amount}", "$2"}}),
              "{amount} → $2");
    EXPECT_EQ(fill("{amount} / {points}", {{u"{points}", "{points}"}, {u"{amount}", "{points}"}}),
              "{points} / {points}");
}

TEST(FillPlaceholders, LeavesUnknownPlaceholdersAndStrayBraces) {
    EXPECT_EQ(fill("{min} {other} {", {{u"{min}", "1"}}), "1 {other} {");
    EXPECT_EQ(fill("no placeholders", {{u"{min}", "1"}}), "no placeholders");
    EXPECT_EQ(fill("", {{u"{min}", "1"}}), "");
}

// ---------------------------------------------------------------------------
// Failures and refusals: the register draws them in its error style.

struct MessageCase {
    const char* name;
    QString (*shown)(Locale);
    bool failure;
};

template <TextKey key> QString registerText(Locale locale) {
    return text(locale, key);
}

template <domain::OfferText key> QString offerText(Locale locale) {
    return text(locale, key);
}

class FailureTexts : public testing::TestWithParam<MessageCase> {};

TEST_P(FailureTexts, AreKnownAsFailuresInBothLanguages) {
    const MessageCase& c = GetParam();
    for (const Locale locale : kLocales) {
        SCOPED_TRACE(localeName(locale));
        EXPECT_EQ(isFailureText(locale, c.shown(locale)), c.failure);
    }
    // A message keeps its style only in its own language: after a switch it
    // is no longer one of the current texts.
    EXPECT_FALSE(isFailureText(Locale::Ar, c.shown(Locale::En)));
}

INSTANTIATE_TEST_SUITE_P(
    Messages, FailureTexts,
    testing::Values(
        // The three that were drawn as successes, with a tick.
        MessageCase{"connectionError", registerText<TextKey::connectionError>, true},
        MessageCase{"customerNotFound", registerText<TextKey::customerNotFound>, true},
        MessageCase{"unknownProduct", registerText<TextKey::unknownProduct>, true},
        MessageCase{"lookupFailed", registerText<TextKey::lookupFailed>, true},
        MessageCase{"pairError", registerText<TextKey::pairError>, true},
        MessageCase{"switchBlocked", registerText<TextKey::switchBlocked>, true},
        MessageCase{"customerRequired", registerText<TextKey::customerRequired>, true},
        MessageCase{"currencyUnavailable", registerText<TextKey::currencyUnavailable>, true},
        MessageCase{"historyFailed", registerText<TextKey::historyFailed>, true},
        MessageCase{"reversalFailed", registerText<TextKey::reversalFailed>, true},
        MessageCase{"needsReview", registerText<TextKey::needsReview>, true},
        MessageCase{"discountUnconfirmed", registerText<TextKey::discountUnconfirmed>, true},
        MessageCase{"storageFailed", registerText<TextKey::storageFailed>, true},
        MessageCase{"offerError", offerText<domain::OfferText::error>, true},
        MessageCase{"offerLocked", offerText<domain::OfferText::locked>, true},
        MessageCase{"offerUnresolved", offerText<domain::OfferText::unresolved>, true},
        MessageCase{"offerReversed", offerText<domain::OfferText::reversed>, true},
        MessageCase{"saleQueued", registerText<TextKey::saleQueued>, false},
        MessageCase{"redemptionComplete", registerText<TextKey::redemptionComplete>, false},
        MessageCase{"chooseCustomer", registerText<TextKey::chooseCustomer>, false},
        MessageCase{"recovered", registerText<TextKey::recovered>, false},
        MessageCase{"demoSale", registerText<TextKey::demoSale>, false},
        MessageCase{"scannerFollowUp", registerText<TextKey::scannerPermissionFollowUp>, false},
        MessageCase{"offerSuccess", offerText<domain::OfferText::success>, false}),
    [](const testing::TestParamInfo<MessageCase>& c) { return std::string(c.param.name); });

TEST(FailureTexts, TextsFromElsewhereAreNotFailures) {
    EXPECT_FALSE(isFailureText(Locale::En, "3 points awarded to Rania."));
    EXPECT_FALSE(isFailureText(Locale::En, ""));
}

// ---------------------------------------------------------------------------
// The Arabic a cashier reads.

/// Every Arabic text of both tables, named for failure messages.
std::vector<std::pair<std::string, QString>> arabicTexts() {
    std::vector<std::pair<std::string, QString>> texts;
    for (const TextKey key : allTextKeys())
        texts.emplace_back(std::string(keyName(key)), text(Locale::Ar, key));
    for (const domain::OfferTextEntry& entry : domain::offerTextTable())
        texts.emplace_back("offer " + std::string(entry.key), text(Locale::Ar, entry.id));
    return texts;
}

TEST(ArabicTexts, AnUnconfirmedDiscountOpensWithTheWarning) {
    const QString warning = text(Locale::Ar, TextKey::discountUnconfirmed);
    EXPECT_TRUE(warning.startsWith(QStringLiteral("تنبيه:"))) << warning.toStdString();
    // No failure may hold the words a success opens with ("confirmed"),
    // which a glance reads even inside "not confirmed".
    const QString confirmed = text(Locale::Ar, TextKey::redemptionComplete).section(u' ', 0, 1);
    ASSERT_EQ(confirmed, QStringLiteral("تم تأكيد"));
    for (const auto& [name, arabic] : arabicTexts()) {
        const bool failure = isFailureText(Locale::Ar, arabic);
        if (failure) {
            EXPECT_FALSE(arabic.contains(confirmed)) << name;
            EXPECT_FALSE(arabic.contains(QStringLiteral("تم التأكيد"))) << name;
        }
    }
}

struct WordRule {
    const char* avoided;
    const char* instead;
};

TEST(ArabicTexts, OneWordForOneThing) {
    // The rows given word for word keep their own words.
    const std::set<std::string> given{"pairedOffline"};
    const std::vector<WordRule> rules{
        {"الصندوق", "الطرفية"},
        {"جهاز", "الطرفية"},
        {"المنتج", "الصنف"},
        {"منتج", "صنف"},
        {"التوفير", "الخصم"},
        {"قائمة الاستعادة", "المبيعات غير المؤكدة"},
        {"صحيح", "صالح"},
        {"لا تكسب", "لا تمنح"},
        {"المحفظة", "رصيد العميل"},
        {"رمز الدولة", "مفتاح الدولة"},
        {"\u064B\u0627", "\u0627\u064B"}, // one spelling of the accusative ending
    };
    for (const auto& [name, arabic] : arabicTexts()) {
        if (given.contains(name))
            continue;
        for (const WordRule& rule : rules) {
            EXPECT_FALSE(arabic.contains(QString::fromUtf8(rule.avoided)))
                << name << ": " << rule.avoided << " where the texts say " << rule.instead;
        }
    }
}

TEST(ArabicTexts, AReversalIsAReversalAndACancellationACancellation) {
    for (const QString& reversal :
         {text(Locale::Ar, TextKey::reversed), text(Locale::Ar, TextKey::reverseSale),
          text(Locale::Ar, TextKey::confirmReversal), text(Locale::Ar, TextKey::reversalFailed),
          text(Locale::Ar, domain::OfferText::reversed)}) {
        EXPECT_TRUE(reversal.contains(QStringLiteral("عكس")) ||
                    reversal.contains(QStringLiteral("عُكس")))
            << reversal.toStdString();
        EXPECT_FALSE(reversal.contains(QStringLiteral("لغ"))) << reversal.toStdString();
    }
    EXPECT_TRUE(text(Locale::Ar, TextKey::unsentCancelled).contains(QStringLiteral("إلغاء")));
}

} // namespace
} // namespace revodivi::ui
