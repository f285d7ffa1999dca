#include "terminal/domain/text.h"
#include "terminal/ui/controller/register_controller.h"
#include "tests/support/qstring_print.h"
#include "tests/terminal/ui/controller/sale_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace revodivi::ui::testing {
namespace {

using domain::OfferText;

const std::string kBread = "7290000000019"; // 9.00 ILS

/// A paired, verified register with bread in the basket for the customer.
struct SaleAtTheTill {
    explicit SaleAtTheTill(std::optional<domain::Customer> customer = member()) {
        harness.catalogue.writeCatalogueCache(pairedRegister(), corner());
        startPaired(harness);
        dispatch(harness, kBread, false);
        if (customer)
            harness.controller->entries().selectCustomer(*customer);
    }

    void checkout() {
        QCoro::Task<> done = harness.controller->sale().checkout();
        settle();
    }

    [[nodiscard]] state::QueueDocument queued() const {
        return state::Json::parse(harness.host.documents.at("queue")).get<state::QueueDocument>();
    }

    [[nodiscard]] const RegisterState& state() const { return harness.state(); }

    RegisterHarness harness;
};

struct RefusalCase {
    const char* name;
    std::function<void(SaleAtTheTill&)> arrange;
    QString message;
};

class CheckoutRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CheckoutRefusals, StoreAndSendNothingAndKeepTheSale) {
    SaleAtTheTill sale;
    GetParam().arrange(sale);
    const domain::Basket basket = sale.state().basket;
    const std::optional<domain::Customer> customer = sale.state().customer;

    sale.checkout();

    EXPECT_EQ(sale.state().message, GetParam().message);
    EXPECT_TRUE(sale.queued().empty());
    EXPECT_EQ(sale.harness.saleBackend.sends, 0);
    EXPECT_EQ(sale.state().basket, basket);
    EXPECT_EQ(sale.state().customer, customer);
    EXPECT_FALSE(sale.state().actionLock);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CheckoutRefusals,
    ::testing::Values(
        RefusalCase{"noCustomer",
                    [](SaleAtTheTill& sale) { sale.harness.controller->entries().clearCustomer(); },
                    english(TextKey::customerRequired)},
        RefusalCase{"emptyBasket",
                    [](SaleAtTheTill& sale) { sale.harness.controller->sale().removeLine("p-1"); },
                    english(TextKey::invalidSale)},
        RefusalCase{"discountAboveTheTotal",
                    [](SaleAtTheTill& sale) {
                        sale.harness.controller->sale().setDiscountInput(QStringLiteral("9.50"));
                    },
                    english(TextKey::discountTotalError)},
        RefusalCase{"discountOutsideTheLimits",
                    [](SaleAtTheTill& sale) {
                        sale.harness.controller->sale().setDiscountInput(QStringLiteral("0.50"));
                    },
                    english(TextKey::discountLimitError)},
        RefusalCase{"discountOffline",
                    [](SaleAtTheTill& sale) {
                        sale.harness.controller->sale().setDiscountInput(QStringLiteral("2"));
                        sale.harness.reachability.setOnline(false);
                        settle();
                    },
                    english(TextKey::invalidSale)},
        RefusalCase{"discountUnreadable",
                    [](SaleAtTheTill& sale) {
                        sale.harness.controller->sale().setDiscountInput(QStringLiteral("two"));
                    },
                    english(TextKey::discountInvalidError)},
        RefusalCase{"merchantPaused",
                    [](SaleAtTheTill& sale) {
                        domain::BootstrapData paused = corner();
                        paused.merchant.active = false;
                        sale.harness.backend.bootstrapAnswer = paused;
                        QCoro::Task<> refreshed = sale.harness.controller->catalogue().refresh();
                        settle();
                    },
                    english(TextKey::connectionError)},
        RefusalCase{"merchantStillBeingChecked",
                    [](SaleAtTheTill& sale) {
                        sale.harness.backend.bootstrapGates.push_back(closedGate());
                        QCoro::Task<> refreshed = sale.harness.controller->catalogue().refresh();
                        settle();
                    },
                    english(TextKey::connectionError)},
        RefusalCase{"anOfferConfirmationIsUnresolved",
                    [](SaleAtTheTill& sale) {
                        sale.harness.host.documents["attempts"] = oneSavedAttempt("merchant-7");
                    },
                    englishOffer(OfferText::unresolved)}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Checkout, APaidSaleIsQueuedFirstThenSentOnceAndTheSaleOnScreenEnds) {
    SaleAtTheTill sale;
    sale.checkout();

    EXPECT_EQ(sale.state().message, QStringLiteral("9 points awarded to Rania B. (•••• 4821)."));
    ASSERT_EQ(sale.harness.saleBackend.sent.size(), 1U);
    const state::Json& sent = sale.harness.saleBackend.sent.front();
    EXPECT_EQ(sent.at("customerCodeOrPhone"), "VT-AB12CD");
    EXPECT_EQ(sent.at("customerId"), "c-1");
    EXPECT_EQ(sent.at("totalMinor"), 900);
    EXPECT_EQ(sent.at("discountMinor"), 0);
    EXPECT_TRUE(sent.at("redemptionId").is_null());
    EXPECT_EQ(sent.at("merchantId"), "merchant-1");

    // Queued before it was sent: the store saw the sale written, then removed.
    const auto saves = sale.harness.host.count("save_encrypted_queue");
    EXPECT_EQ(saves, 2);
    EXPECT_TRUE(sale.queued().empty());
    EXPECT_EQ(sale.state().queueCount, 0);
    EXPECT_TRUE(sale.state().basket.empty());
    EXPECT_EQ(sale.state().customer, std::nullopt);
    EXPECT_EQ(sale.harness.host.documents.at("draft"), "[]");
    EXPECT_FALSE(sale.state().actionLock);
}

struct ResultCase {
    const char* name;
    state::SaleResult result;
    std::string maskedPhone;
    QString message;
};

class CheckoutResults : public ::testing::TestWithParam<ResultCase> {};

TEST_P(CheckoutResults, TheBackendsResultChoosesTheMessage) {
    domain::Customer customer = member();
    customer.maskedPhone = GetParam().maskedPhone;
    SaleAtTheTill sale(customer);
    sale.harness.saleBackend.result = GetParam().result;
    sale.checkout();
    EXPECT_EQ(sale.state().message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CheckoutResults,
    ::testing::Values(
        ResultCase{"reversed", {"reversed", 9, 0}, "", english(TextKey::reversed)},
        ResultCase{"redeemed", {"processed", 0, 200}, "", english(TextKey::redemptionComplete)},
        ResultCase{"awardedWithoutAPhone",
                   {"processed", 12, 0},
                   "",
                   QStringLiteral("12 points awarded to Rania B..")},
        ResultCase{"noPoints", {"ignored", 0, 0}, "", english(TextKey::saleNoPoints)}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Checkout, InArabicThePointsSentenceKeepsAsciiDigits) {
    SaleAtTheTill sale;
    sale.harness.controller->toggleLocale();
    sale.checkout();
    EXPECT_EQ(sale.state().message, QStringLiteral("تمت إضافة 9 نقطة إلى Rania B. (•••• 4821)."));
}

TEST(Checkout, OfflineTheSaleIsQueuedAndSentOnceWhenTheNetworkReturns) {
    SaleAtTheTill sale;
    sale.harness.reachability.setOnline(false);
    settle();
    sale.checkout();

    EXPECT_EQ(sale.state().message, english(TextKey::saleQueued));
    EXPECT_EQ(sale.state().queueCount, 1);
    EXPECT_EQ(sale.harness.saleBackend.sends, 0);
    EXPECT_TRUE(sale.state().basket.empty());

    sale.harness.reachability.setOnline(true);
    settle();
    EXPECT_EQ(sale.harness.saleBackend.sends, 1);
    EXPECT_EQ(sale.state().queueCount, 0);
    sale.harness.focus.gain();
    settle();
    EXPECT_EQ(sale.harness.saleBackend.sends, 1);
}

TEST(Checkout, AnAnswerLostAfterTheBackendRecordedTheSaleNeverRecordsItTwice) {
    SaleAtTheTill sale;
    sale.harness.saleBackend.lostAnswers = 1;
    sale.checkout();

    EXPECT_EQ(sale.state().message, english(TextKey::saleQueued));
    EXPECT_EQ(sale.state().queueCount, 1);
    EXPECT_TRUE(sale.state().basket.empty());

    // The flush asks before sending, finds it recorded and lets it go.
    sale.harness.focus.gain();
    settle();
    EXPECT_EQ(sale.harness.saleBackend.sends, 1);
    EXPECT_EQ(sale.harness.saleBackend.recorded.size(), 1U);
    EXPECT_EQ(sale.state().queueCount, 0);
}

TEST(Checkout, ARefusedEarningSaleIsKeptForReview) {
    SaleAtTheTill sale;
    sale.harness.saleBackend.refusals = {{.code = "23514", .message = "check violation"}};
    sale.checkout();
    EXPECT_EQ(sale.state().message, english(TextKey::needsReview));
    ASSERT_EQ(sale.queued().size(), 1U);
    EXPECT_EQ(sale.queued().front().at("status"), "needs_review");
    EXPECT_FALSE(sale.state().recoveryOpen);
}

TEST(Checkout, ScansDuringTheCheckoutAreIgnoredAndNothingIsAutosaved) {
    SaleAtTheTill sale;
    const Gate held = closedGate();
    sale.harness.saleBackend.sendGates.push_back(held);
    QCoro::Task<> done = sale.harness.controller->sale().checkout();
    settle();
    ASSERT_TRUE(sale.state().actionLock);
    const int draftWrites = sale.harness.host.count("save_register_draft");

    dispatch(sale.harness, kBread, false);
    EXPECT_EQ(sale.state().basket.size(), 1U);
    EXPECT_EQ(sale.state().basket.front().quantity, 1);

    open(held);
    settle();
    EXPECT_TRUE(sale.state().basket.empty());
    EXPECT_FALSE(sale.state().actionLock);
    // The draft was cleared before the sale was sent; nothing is written after.
    EXPECT_EQ(sale.harness.host.documents.at("draft"), "[]");
    EXPECT_EQ(sale.harness.host.count("save_register_draft"), draftWrites);
}

/// Fails the `nth` call of `command` from now on, and every later one.
std::function<bool(const std::string&, const state::Json&)> failFrom(std::string command, int nth) {
    auto seen = std::make_shared<int>(0);
    return
        [command = std::move(command), nth, seen](const std::string& called, const state::Json&) {
            return called == command && ++*seen >= nth;
        };
}

struct StorageFailureCase {
    const char* name;
    bool online;
    std::function<bool(const std::string&, const state::Json&)> failing;
    /// Sends that reached the backend before the failure.
    int sends;
    /// A points discount typed for the sale, if any.
    const char* discount = "";
};

class CheckoutStorageFailures : public ::testing::TestWithParam<StorageFailureCase> {};

TEST_P(CheckoutStorageFailures, LockStorageAndSayStorageFailed) {
    SaleAtTheTill sale;
    sale.harness.reachability.setOnline(GetParam().online);
    sale.harness.backend.searchAnswer = std::vector<domain::Customer>{member()};
    sale.harness.controller->sale().setDiscountInput(QString::fromLatin1(GetParam().discount));
    settle();
    sale.harness.host.failWhen = GetParam().failing;
    sale.checkout();
    EXPECT_EQ(sale.state().message, english(TextKey::storageFailed));
    EXPECT_TRUE(sale.state().storageLocked);
    EXPECT_EQ(sale.state().basket.size(), 1U);
    EXPECT_EQ(sale.harness.saleBackend.sends, GetParam().sends);
    EXPECT_FALSE(sale.state().actionLock);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CheckoutStorageFailures,
    ::testing::Values(
        StorageFailureCase{"loadingTheOfferAttempts", true, failFrom("load_offer_attempts", 1), 0},
        StorageFailureCase{"storingTheSalesKey", true, failFrom("save_register_draft", 1), 0},
        StorageFailureCase{"queueing", true, failFrom("save_encrypted_queue", 1), 0},
        StorageFailureCase{"clearingTheDraft", true, failFrom("save_register_draft", 2), 0},
        // A redemption whose recording cannot be written down, nor marked
        // for review.
        StorageFailureCase{"processing", true, failFrom("save_encrypted_queue", 2), 1, "1.00"},
        StorageFailureCase{"listing", false, failFrom("load_encrypted_queue", 2), 0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Checkout, ADemoSaleEndsTheSaleAndStoresNothing) {
    RegisterHarness harness;
    harness.start();
    harness.controller->pairing().enterDemoMode();
    settle();
    dispatch(harness, "7290000000019", false);
    dispatch(harness, "VT-AB12CD", false);
    const std::size_t calls = harness.host.calls.size();

    QCoro::Task<> done = harness.controller->sale().checkout();
    settle();

    EXPECT_EQ(harness.state().message, english(TextKey::demoSale));
    EXPECT_TRUE(harness.state().basket.empty());
    EXPECT_EQ(harness.state().customer, std::nullopt);
    EXPECT_EQ(harness.host.calls.size(), calls);
}

TEST(Checkout, AProvisionalCustomersSaleCarriesNoCustomerId) {
    SaleAtTheTill sale(std::nullopt);
    sale.harness.reachability.setOnline(false);
    settle();
    dispatch(sale.harness, "+972501234567", true);
    sale.checkout();
    ASSERT_EQ(sale.queued().size(), 1U);
    EXPECT_FALSE(sale.queued().front().contains("customerId"));
    EXPECT_EQ(sale.queued().front().at("customerCodeOrPhone"), "+972501234567");
}

// --- Redemption -------------------------------------------------------------

TEST(CheckoutRedemption, TheCustomerIsFetchedAgainBeforeTheDiscountIsSent) {
    SaleAtTheTill sale;
    sale.harness.controller->sale().setDiscountInput(QStringLiteral("2"));
    sale.harness.backend.searchAnswer = std::vector{member()};
    sale.harness.saleBackend.result = {.status = "processed", .points = 0, .redeemed_points = 200};
    sale.checkout();

    EXPECT_EQ(sale.harness.backend.searchQueries.back(), QStringLiteral("VT-AB12CD"));
    EXPECT_EQ(sale.state().message, english(TextKey::redemptionComplete));
    ASSERT_EQ(sale.harness.saleBackend.sent.size(), 1U);
    EXPECT_EQ(sale.harness.saleBackend.sent.front().at("discountMinor"), 200);
}

struct RefreshCase {
    const char* name;
    std::function<backend::BackendResult<std::vector<domain::Customer>>()> fresh;
    QString message;
};

class CheckoutRedemptionRefresh : public ::testing::TestWithParam<RefreshCase> {};

TEST_P(CheckoutRedemptionRefresh, ACustomerWhoChangedStopsTheSaleBeforeAnythingIsStored) {
    domain::Customer reserved = member();
    reserved.pendingRedemption = reservation("r-1");
    SaleAtTheTill sale(reserved);
    sale.harness.controller->sale().setUseReserved(true);
    sale.harness.backend.searchAnswer = GetParam().fresh();
    sale.checkout();

    EXPECT_EQ(sale.state().message, GetParam().message);
    EXPECT_TRUE(sale.queued().empty());
    EXPECT_EQ(sale.state().basket.size(), 1U);
    EXPECT_FALSE(sale.state().actionLock);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CheckoutRedemptionRefresh,
    ::testing::Values(RefreshCase{"searchFails",
                                  [] {
                                      return backend::BackendResult<std::vector<domain::Customer>>(
                                          std::unexpected(
                                              backend::BackendError{.code = "", .message = "x"}));
                                  },
                                  english(TextKey::discountRefreshError)},
                      RefreshCase{"customerGone", [] { return std::vector<domain::Customer>{}; },
                                  english(TextKey::discountRefreshError)},
                      RefreshCase{"reservationReplaced",
                                  [] {
                                      domain::Customer fresh = member();
                                      fresh.pendingRedemption = reservation("r-2");
                                      return std::vector{fresh};
                                  },
                                  english(TextKey::discountRefreshError)},
                      RefreshCase{"reservationExpired",
                                  [] {
                                      domain::Customer fresh = member();
                                      fresh.pendingRedemption = reservation("r-1");
                                      fresh.pendingRedemption->expires_at =
                                          "2020-01-01T00:00:00.000Z";
                                      return std::vector{fresh};
                                  },
                                  english(TextKey::discountRefreshError)}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(CheckoutRedemption, ABalanceSpentElsewhereMeanwhileStopsTheSaleWithTheFreshBalance) {
    SaleAtTheTill sale;
    sale.harness.controller->sale().setDiscountInput(QStringLiteral("2"));
    domain::Customer fresh = member();
    fresh.balance = 100;
    sale.harness.backend.searchAnswer = std::vector{fresh};
    sale.checkout();
    EXPECT_EQ(sale.state().message, english(TextKey::discountBalanceError));
    EXPECT_EQ(sale.state().customer, fresh);
    EXPECT_TRUE(sale.queued().empty());
}

TEST(CheckoutRedemption, AReservedRewardIsSentWithItsIdAndItsValue) {
    domain::Customer reserved = member();
    reserved.pendingRedemption = reservation("r-1");
    SaleAtTheTill sale(reserved);
    sale.harness.controller->sale().setUseReserved(true);
    sale.harness.backend.searchAnswer = std::vector{reserved};
    sale.harness.saleBackend.result = {.status = "processed", .points = 0, .redeemed_points = 500};
    sale.checkout();
    ASSERT_EQ(sale.harness.saleBackend.sent.size(), 1U);
    EXPECT_EQ(sale.harness.saleBackend.sent.front().at("redemptionId"), "r-1");
    EXPECT_EQ(sale.harness.saleBackend.sent.front().at("discountMinor"), 500);
}

struct UnconfirmedCase {
    const char* name;
    backend::BackendError failure;
    QString message;
};

class CheckoutRedemptionUnconfirmed : public ::testing::TestWithParam<UnconfirmedCase> {};

TEST_P(CheckoutRedemptionUnconfirmed, SaysWhyAndOpensTheRecoverySheet) {
    SaleAtTheTill sale;
    sale.harness.controller->sale().setDiscountInput(QStringLiteral("2"));
    sale.harness.backend.searchAnswer = std::vector{member()};
    sale.harness.saleBackend.refusals = {GetParam().failure};
    sale.checkout();

    EXPECT_EQ(sale.state().message, GetParam().message);
    EXPECT_TRUE(sale.state().recoveryOpen);
    EXPECT_FALSE(sale.state().historyOpen);
    EXPECT_EQ(sale.state().queueCount, 1);
    EXPECT_TRUE(sale.state().basket.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, CheckoutRedemptionUnconfirmed,
    ::testing::Values(UnconfirmedCase{"dailyLimit",
                                      {.code = "P0001",
                                       .message = "Daily redemption limit reached"},
                                      english(TextKey::discountDailyError)},
                      UnconfirmedCase{"disabled",
                                      {.code = "P0001", .message = "Redemption is disabled"},
                                      english(TextKey::discountDisabledError)},
                      UnconfirmedCase{"answerLost",
                                      {.code = "", .message = "timeout"},
                                      english(TextKey::discountUnconfirmed)}),
    [](const auto& param) { return std::string(param.param.name); });

// --- Manual items and the basket --------------------------------------------

struct ManualCase {
    const char* name;
    std::string amount;
    std::string itemName;
    bool added;
};

class ManualItems : public ::testing::TestWithParam<ManualCase> {};

TEST_P(ManualItems, OnlyAnAmountAboveZeroWithinTheLimitIsAdded) {
    SaleAtTheTill sale;
    sale.harness.controller->sale().setManualPrice(QString::fromStdString(GetParam().amount));
    sale.harness.controller->sale().setManualName(QString::fromStdString(GetParam().itemName));
    sale.harness.controller->sale().addManualItem();

    EXPECT_EQ(sale.state().basket.size(), GetParam().added ? 2U : 1U);
    EXPECT_EQ(sale.state().manualInvalid, !GetParam().added);
    EXPECT_EQ(sale.state().manualPrice, GetParam().added ? "" : GetParam().amount);
    if (!GetParam().added) {
        // The next edit clears the mark.
        sale.harness.controller->sale().setManualPrice(QStringLiteral("1"));
        EXPECT_FALSE(sale.state().manualInvalid);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ManualItems,
    ::testing::Values(ManualCase{"plain", "12.50", "", true},
                      ManualCase{"arabicDigits", "١٢٫٥", "Gift", true},
                      ManualCase{"zero", "0", "", false}, ManualCase{"negative", "-1", "", false},
                      ManualCase{"notANumber", "abc", "", false},
                      ManualCase{"tooManyDecimals", "1.234", "", false},
                      ManualCase{"aboveTheLimit", "1000000.00", "", false},
                      // The field holds no more than an item name may have.
                      ManualCase{"nameCutToTheField", "1", std::string(161, 'x'), true}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ManualItem, AnUnnamedItemKeepsBothNamesAndEachItemIsItsOwnLine) {
    SaleAtTheTill sale;
    sale.harness.controller->toggleLocale();
    int focusRequests = 0;
    QObject::connect(sale.harness.controller.get(), &RegisterController::manualItemAdded,
                     [&] { ++focusRequests; });
    for (int item = 0; item < 2; ++item) {
        sale.harness.controller->sale().setManualPrice(QStringLiteral("5"));
        sale.harness.controller->sale().addManualItem();
    }
    ASSERT_EQ(sale.state().basket.size(), 3U);
    const domain::Product& manual = sale.state().basket.at(1).product;
    EXPECT_EQ(manual.nameAr, "عملية بيع");
    EXPECT_EQ(manual.name, "Sale");
    EXPECT_EQ(manual.priceMinor, 500);
    EXPECT_NE(sale.state().basket.at(2).product.id, manual.id);
    EXPECT_EQ(focusRequests, 2);
}

TEST(ManualItem, AFullBasketTakesNoMore) {
    SaleAtTheTill sale;
    for (int line = 1; line < 100; ++line) {
        sale.harness.controller->sale().setManualPrice(QStringLiteral("1"));
        sale.harness.controller->sale().addManualItem();
    }
    ASSERT_EQ(sale.state().basket.size(), 100U);
    EXPECT_FALSE(sale.harness.controller->canAddManualItem());
    sale.harness.controller->sale().setManualPrice(QStringLiteral("1"));
    sale.harness.controller->sale().addManualItem();
    EXPECT_EQ(sale.state().basket.size(), 100U);
    EXPECT_EQ(sale.state().manualPrice, "1");
}

TEST(Basket, QuantitiesAreHeldAt999AndZeroRemovesTheLine) {
    SaleAtTheTill sale;
    sale.harness.controller->sale().setLineQuantity("p-1", 1200);
    EXPECT_EQ(sale.state().basket.front().quantity, 999);
    dispatch(sale.harness, kBread, false);
    EXPECT_EQ(sale.state().basket.front().quantity, 999);
    sale.harness.controller->sale().setLineQuantity("p-1", 0);
    EXPECT_TRUE(sale.state().basket.empty());
}

// --- What the sale adds up to -----------------------------------------------

TEST(SaleFigures, ADiscountEarnsNothingAndABlockedOneIsNotTakenOffTheTotal) {
    SaleAtTheTill sale;
    SaleFigures figures = sale.harness.controller->figures();
    EXPECT_EQ(figures.total, 900);
    EXPECT_EQ(figures.award, 9);
    EXPECT_EQ(figures.shownTotal, 900);
    EXPECT_TRUE(sale.harness.controller->canCheckout());

    sale.harness.controller->sale().setDiscountInput(QStringLiteral("2"));
    figures = sale.harness.controller->figures();
    EXPECT_EQ(figures.discount, 200);
    EXPECT_EQ(figures.quote.points, 200);
    EXPECT_EQ(figures.award, 0);
    EXPECT_EQ(figures.shownTotal, 700);
    EXPECT_FALSE(figures.discountBlocked);

    sale.harness.controller->sale().setDiscountInput(QStringLiteral("12"));
    figures = sale.harness.controller->figures();
    EXPECT_TRUE(figures.discountBlocked);
    EXPECT_EQ(figures.redemptionError, TextKey::discountTotalError);
    EXPECT_EQ(figures.shownTotal, 900);
    EXPECT_FALSE(sale.harness.controller->canCheckout());

    sale.harness.controller->sale().setDiscountInput(QStringLiteral("2"));
    sale.harness.reachability.setOnline(false);
    settle();
    figures = sale.harness.controller->figures();
    EXPECT_TRUE(figures.discountBlocked);
    EXPECT_EQ(figures.redemptionError, std::nullopt);
}

TEST(SaleFigures, TickingTheReservationSpendsExactlyItsValue) {
    domain::Customer reserved = member();
    reserved.pendingRedemption = reservation();
    SaleAtTheTill sale(reserved);
    sale.harness.controller->sale().setDiscountInput(QStringLiteral("1"));
    sale.harness.controller->sale().setUseReserved(true);
    EXPECT_EQ(sale.state().discountInput, "");
    const SaleFigures figures = sale.harness.controller->figures();
    EXPECT_EQ(figures.discount, 500);
    EXPECT_EQ(figures.quote.points, 500);
    EXPECT_FALSE(figures.discountBlocked);
}

TEST(SaleFigures, ALineInAnotherCurrencyIsAMismatch) {
    SaleAtTheTill sale;
    EXPECT_FALSE(sale.harness.controller->figures().currencyMismatch);
    domain::BootstrapData euro = corner();
    euro.merchant.currency = "EUR";
    euro.rule.currency = "EUR";
    sale.harness.backend.bootstrapAnswer = euro;
    QCoro::Task<> refreshed = sale.harness.controller->catalogue().refresh();
    settle();
    EXPECT_TRUE(sale.harness.controller->figures().currencyMismatch);
    EXPECT_FALSE(sale.harness.controller->canCheckout());
}

TEST(SaleFigures, WithoutACurrencyOnlyATypedDiscountIsUnreadable) {
    RegisterHarness harness;
    harness.reachability.setOnline(false); // no catalogue: the currency is unknown
    startPaired(harness);
    ASSERT_EQ(harness.state().currency, std::nullopt);
    SaleFigures figures = harness.controller->figures();
    EXPECT_EQ(figures.discount, 0);
    EXPECT_EQ(figures.redemptionError, std::nullopt);
    EXPECT_TRUE(figures.currencyMismatch);

    harness.controller->sale().setDiscountInput(QStringLiteral("2"));
    figures = harness.controller->figures();
    EXPECT_TRUE(std::isnan(figures.discount));
    EXPECT_TRUE(figures.discountBlocked);
}

TEST(SaleFigures, ReviewReasonsMapToTheirTexts) {
    EXPECT_EQ(reviewReasonText("redemption_limit"), TextKey::discountLimitError);
    EXPECT_EQ(reviewReasonText("redemption_daily_limit"), TextKey::discountDailyError);
    EXPECT_EQ(reviewReasonText("redemption_balance"), TextKey::discountBalanceError);
    EXPECT_EQ(reviewReasonText("redemption_refresh"), TextKey::discountRefreshError);
    EXPECT_EQ(reviewReasonText("redemption_disabled"), TextKey::discountDisabledError);
    EXPECT_EQ(reviewReasonText("discount_unconfirmed"), TextKey::discountUnconfirmed);
    EXPECT_EQ(reviewReasonText(std::nullopt), TextKey::discountUnconfirmed);
}

// ---------------------------------------------------------------------------
// What the sale's controls offer

struct EnablingCase {
    const char* name;
    std::function<void(SaleAtTheTill&)> arrange;
    bool checkout;
    bool editDiscount;
    bool useReserved;
};

class SaleControls : public ::testing::TestWithParam<EnablingCase> {};

TEST_P(SaleControls, OfferOnlyWhatTheSaleCanTake) {
    SaleAtTheTill sale;
    GetParam().arrange(sale);
    settle();
    EXPECT_EQ(sale.harness.controller->canCheckout(), GetParam().checkout);
    EXPECT_EQ(sale.harness.controller->canEditDiscount(), GetParam().editDiscount);
    EXPECT_EQ(sale.harness.controller->canUseReserved(), GetParam().useReserved);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SaleControls,
    ::testing::Values(
        EnablingCase{"aVerifiedSale", [](SaleAtTheTill&) {}, true, true, false},
        EnablingCase{"offlineTheSaleIsQueuedButNoPointsAreSpent",
                     [](SaleAtTheTill& sale) { sale.harness.reachability.setOnline(false); }, true,
                     false, false},
        EnablingCase{"storageLocked",
                     [](SaleAtTheTill& sale) {
                         sale.harness.host.failures["save_register_draft"] = 1;
                         sale.harness.controller->entries().setLookup(QStringLiteral("Ra"));
                     },
                     false, true, false},
        EnablingCase{"merchantPaused",
                     [](SaleAtTheTill& sale) {
                         domain::BootstrapData paused = corner();
                         paused.merchant.active = false;
                         sale.harness.backend.bootstrapAnswer = paused;
                         QCoro::Task<> refreshed = sale.harness.controller->catalogue().refresh();
                     },
                     false, true, false},
        EnablingCase{"aLookUpInFlight",
                     [](SaleAtTheTill& sale) { sale.harness.controller->entries().beginBusy(); },
                     false, true, false},
        EnablingCase{"aReservedReward",
                     [](SaleAtTheTill& sale) {
                         domain::Customer reserving = member();
                         reserving.pendingRedemption = reservation();
                         sale.harness.controller->entries().selectCustomer(reserving);
                     },
                     true, false, true},
        EnablingCase{"aReservedRewardInUse",
                     [](SaleAtTheTill& sale) {
                         domain::Customer reserving = member();
                         reserving.pendingRedemption = reservation();
                         sale.harness.controller->entries().selectCustomer(reserving);
                         sale.harness.controller->sale().setUseReserved(true);
                     },
                     true, false, true},
        EnablingCase{"aCustomerOfAnotherCurrency",
                     [](SaleAtTheTill& sale) {
                         domain::Customer euro = member();
                         euro.currency = "EUR";
                         euro.pendingRedemption = reservation();
                         sale.harness.controller->entries().selectCustomer(euro);
                     },
                     true, false, false}),
    [](const auto& row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------
// A sale the queue has taken is never offered again, across restarts

/// True for the host's write of the empty draft: the checkout's clear.
bool isDraftClear(const std::string& command, const state::Json& arguments) {
    return command == "save_register_draft" && arguments.at("queueJson") == "[]";
}

std::optional<std::string> storedSaleKey(const RegisterHarness& harness) {
    const state::Json draft = state::Json::parse(harness.host.documents.at("draft"));
    if (draft.empty() || !draft.front().contains("saleKey"))
        return std::nullopt;
    return draft.front().at("saleKey").get<std::string>();
}

/// No sale is stored to be offered again: no draft, or an empty one.
bool noSaleStored(const RegisterHarness& harness) {
    const state::Json draft = state::Json::parse(harness.host.documents.at("draft"));
    return draft.empty() ||
           (draft.front().at("basket").empty() && !draft.front().contains("saleKey"));
}

/// The till starts again over what the last run left stored.
void restart(RegisterHarness& harness) {
    harness.host.failWhen = nullptr;
    harness.start();
    settle();
}

TEST(TakenSale, AQueuedSaleWhoseDraftCouldNotBeClearedIsNotOfferedAfterTheRestart) {
    SaleAtTheTill sale;
    sale.harness.host.failWhen = isDraftClear;
    sale.harness.reachability.setOnline(false); // queued, not sent: as a power cut leaves it
    settle();
    sale.checkout();
    ASSERT_TRUE(sale.state().storageLocked);
    ASSERT_EQ(sale.queued().size(), 1U);
    const std::string key = sale.queued().front().at("idempotencyKey");
    EXPECT_EQ(storedSaleKey(sale.harness), key);

    sale.harness.reachability.setOnline(true);
    restart(sale.harness);
    EXPECT_TRUE(sale.state().basket.empty());
    EXPECT_EQ(sale.state().customer, std::nullopt);
    EXPECT_TRUE(noSaleStored(sale.harness));
    EXPECT_EQ(sale.harness.saleBackend.sends, 1); // the flush sent the queued sale
    EXPECT_EQ(sale.harness.saleBackend.recorded.size(), 1U);
    EXPECT_FALSE(sale.harness.controller->canCheckout());
}

TEST(TakenSale, ASaleSentBeforeTheRestartLeavesTheScreenOnceTheBackendSaysSo) {
    SaleAtTheTill sale;
    sale.harness.host.failWhen = isDraftClear;
    sale.checkout();
    ASSERT_TRUE(sale.state().storageLocked);
    // The flush goes on under the lock and sends it while it is on screen.
    sale.harness.scheduler.advance(std::chrono::seconds(15));
    settle();
    ASSERT_EQ(sale.harness.saleBackend.sends, 1);
    ASSERT_TRUE(sale.queued().empty());

    restart(sale.harness);
    EXPECT_TRUE(sale.state().basket.empty());
    EXPECT_EQ(sale.state().message, QStringLiteral("9 points awarded to Rania B. (•••• 4821)."));
    EXPECT_EQ(sale.harness.saleBackend.sends, 1);
    EXPECT_TRUE(noSaleStored(sale.harness));
}

TEST(TakenSale, UntilTheBackendIsAskedTheRestoredSaleIsRecordedUnderItsOwnKey) {
    SaleAtTheTill sale;
    sale.harness.host.failWhen = isDraftClear;
    sale.checkout();
    sale.harness.scheduler.advance(std::chrono::seconds(15));
    settle();
    ASSERT_EQ(sale.harness.saleBackend.sends, 1);
    const std::string key = sale.harness.saleBackend.sent.front().at("idempotencyKey");

    // Back without the network: the basket shows, as nobody can tell yet.
    sale.harness.reachability.setOnline(false);
    restart(sale.harness);
    ASSERT_EQ(sale.state().basket.size(), 1U);
    sale.checkout();
    sale.harness.reachability.setOnline(true);
    settle();
    // The backend answers the first recording: one sale for one payment.
    EXPECT_EQ(sale.harness.saleBackend.recorded.size(), 1U);
    EXPECT_EQ(sale.harness.saleBackend.recorded.count(key), 1U);
    EXPECT_TRUE(sale.queued().empty());
}

TEST(TakenSale, ASaleTheQueueNeverTookStaysOpenAndIsTakenUnderAFreshKey) {
    SaleAtTheTill sale;
    sale.harness.host.failures["save_encrypted_queue"] = 1;
    sale.checkout();
    ASSERT_TRUE(sale.state().storageLocked);
    ASSERT_TRUE(sale.queued().empty());
    const std::optional<std::string> key = storedSaleKey(sale.harness);
    ASSERT_TRUE(key);

    restart(sale.harness);
    ASSERT_EQ(sale.state().basket.size(), 1U);
    EXPECT_EQ(sale.harness.saleBackend.checks, 1); // asked once: nothing recorded
    sale.checkout();
    ASSERT_EQ(sale.harness.saleBackend.sends, 1);
    // Nothing holds the old key: it may have been cancelled, so it is not used.
    EXPECT_NE(sale.harness.saleBackend.sent.front().at("idempotencyKey"), *key);
    EXPECT_TRUE(sale.state().basket.empty());
    EXPECT_TRUE(noSaleStored(sale.harness));
}

TEST(Checkout, EverySaleOfOneRunIsAnsweredWithItsResult) {
    SaleAtTheTill sale;
    sale.checkout();
    ASSERT_EQ(sale.state().message, QStringLiteral("9 points awarded to Rania B. (•••• 4821)."));
    dispatch(sale.harness, kBread, false);
    sale.harness.controller->entries().selectCustomer(member());
    sale.checkout();
    EXPECT_EQ(sale.harness.saleBackend.sends, 2);
    EXPECT_EQ(sale.state().message, QStringLiteral("9 points awarded to Rania B. (•••• 4821)."));
}

// ---------------------------------------------------------------------------
// What the cashier types is held to what the draft stores

struct InputCase {
    const char* name;
    std::function<void(RegisterController&, const QString&)> type;
    std::function<std::string(const RegisterState&)> held;
    std::size_t limit;
};

class CashierInput : public ::testing::TestWithParam<InputCase> {};

TEST_P(CashierInput, TooMuchTextIsCutAndNeverLocksStorage) {
    SaleAtTheTill sale;
    // Emoji are two UTF-16 units each: the cut never splits one.
    const QString typed = QString(u'7').repeated(3) + QStringLiteral("😀").repeated(150);
    GetParam().type(*sale.harness.controller, typed);
    settle();
    const std::string held = GetParam().held(sale.state());
    EXPECT_LE(domain::utf16Length(held), GetParam().limit);
    EXPECT_GE(domain::utf16Length(held), GetParam().limit - 1);
    EXPECT_TRUE(QString::fromStdString(held).isValidUtf16());
    EXPECT_FALSE(sale.state().storageLocked);
    EXPECT_NE(sale.harness.host.documents.at("draft"), "[]");
}

INSTANTIATE_TEST_SUITE_P(
    Table, CashierInput,
    ::testing::Values(InputCase{"Lookup",
                                [](RegisterController& controller, const QString& typed) {
                                    controller.entries().setLookup(typed);
                                },
                                [](const RegisterState& state) { return state.lookup; }, 200},
                      InputCase{"Amount",
                                [](RegisterController& controller, const QString& typed) {
                                    controller.sale().setManualPrice(typed);
                                },
                                [](const RegisterState& state) { return state.manualPrice; }, 30},
                      InputCase{"ItemName",
                                [](RegisterController& controller, const QString& typed) {
                                    controller.sale().setManualName(typed);
                                },
                                [](const RegisterState& state) { return state.manualName; }, 160},
                      InputCase{"PointsDiscount",
                                [](RegisterController& controller, const QString& typed) {
                                    controller.sale().setDiscountInput(typed);
                                },
                                [](const RegisterState& state) { return state.discountInput; },
                                30}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(CashierInput, AFieldCorrectedAfterTooMuchTypingLeavesPaidEnabled) {
    SaleAtTheTill sale;
    sale.harness.controller->sale().setManualPrice(QString(u'1').repeated(31));
    sale.harness.controller->sale().setManualPrice(QString());
    settle();
    EXPECT_FALSE(sale.state().storageLocked);
    EXPECT_TRUE(sale.harness.controller->canCheckout());
}

} // namespace
} // namespace revodivi::ui::testing
