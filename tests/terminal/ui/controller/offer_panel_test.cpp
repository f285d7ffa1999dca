#include "terminal/state/offer_attempt.h"
#include "terminal/ui/controller/offer_checkout_panel.h"
#include "terminal/ui/controller/register_controller.h"
#include "tests/support/qstring_print.h"
#include "tests/terminal/ui/controller/sale_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace revodivi::ui::testing {
namespace {

using namespace std::chrono_literals;
using backend::OfferProcedure;
using domain::OfferText;

const std::string kCode = "VTO-ABCDEFGH";

state::Json offerOf(std::string customerId, std::string currency = "ILS") {
    return state::Json{
        {"currency", currency},
        {"customer", {{"id", customerId}, {"name", "Rania B."}, {"masked_phone", "•••• 4821"}}},
        {"title", "Ten percent off | خصم عشرة بالمئة"},
        {"description", ""},
        {"terms",
         {{"kind", "percentage"}, {"validation_mode", "cashier"}, {"percentage_bps", 1000}}}};
}

state::Json previewOf(int discount, int net) {
    return state::Json{{"currency", "ILS"}, {"discount_minor", discount}, {"net_minor", net}};
}

/// The corner shop with bread in the basket for customer c-1 and the
/// offer's answers standing: the offer is c-1's, 10 % off.
struct OfferDesk {
    OfferDesk() {
        harness.offers.standing[OfferProcedure::Inspect] = state::OfferResult{offerOf("c-1")};
        harness.offers.standing[OfferProcedure::Preview] = state::OfferResult{previewOf(90, 810)};
        startPaired(harness);
        dispatch(harness, "7290000000019", false);
        harness.controller->entries().selectCustomer(member());
    }

    /// Scans the code and lets both pauses pass: the offer is ready.
    void scanOffer(const std::string& code = kCode) {
        dispatch(harness, code, false);
        pass(200ms);
        pass(350ms);
    }

    void pass(std::chrono::milliseconds span) {
        harness.scheduler.advance(span);
        settle();
    }

    void confirm() {
        QCoro::Task<> done = panel()->confirm();
        settle();
    }

    /// The backend had recorded the one confirmation sent: the retry reads
    /// that, confirms nothing more and settles the attempt.
    void retryFindingItRecorded() {
        harness.offers.answers[OfferProcedure::GetResult] = {
            state::OfferResult{state::Json{{"status", "confirmed"}}}};
        confirm();
        EXPECT_EQ(calls(OfferProcedure::Confirm), 1);
        EXPECT_TRUE(savedAttempts().empty());
        EXPECT_EQ(harness.state().message, englishOffer(OfferText::success));
        EXPECT_FALSE(harness.state().actionLock);
    }

    [[nodiscard]] OfferCheckoutPanel* panel() const { return harness.controller->offerPanel(); }
    [[nodiscard]] const OfferPanelState& offer() const { return panel()->state(); }
    [[nodiscard]] int calls(OfferProcedure procedure) const {
        return harness.offers.count(procedure);
    }
    [[nodiscard]] state::Json savedAttempts() const {
        return state::Json::parse(harness.host.documents.at("attempts"));
    }

    RegisterHarness harness;
};

TEST(OfferPanel, TypingInspectsOnceAfterThePauseInTheNormalisedForm) {
    OfferDesk desk;
    desk.harness.controller->openOfferPanel();
    settle();
    ASSERT_NE(desk.panel(), nullptr);
    for (const char* typed : {"v", "vto-", "vto-abcdefg", "vto-abcdefgh"}) {
        desk.panel()->setCodeText(QString::fromLatin1(typed));
        desk.pass(100ms);
    }
    EXPECT_EQ(desk.calls(OfferProcedure::Inspect), 0);
    desk.pass(100ms);
    ASSERT_EQ(desk.calls(OfferProcedure::Inspect), 1);
    EXPECT_EQ(desk.harness.offers.calls.front().second.at("p_offer_code"), kCode);
    EXPECT_TRUE(desk.offer().details);
}

TEST(OfferPanel, OfflineNothingIsInspectedUntilTheNetworkReturns) {
    OfferDesk desk;
    desk.harness.reachability.setOnline(false);
    settle();
    desk.harness.controller->openOfferPanel();
    desk.panel()->setCodeText(QString::fromStdString(kCode));
    desk.pass(1000ms);
    EXPECT_EQ(desk.calls(OfferProcedure::Inspect), 0);
    desk.harness.reachability.setOnline(true);
    settle();
    desk.pass(200ms);
    EXPECT_EQ(desk.calls(OfferProcedure::Inspect), 1);
}

TEST(OfferPanel, AnotherCustomersOfferShowsButIsNeverPreviewed) {
    OfferDesk desk;
    desk.harness.offers.standing[OfferProcedure::Inspect] = state::OfferResult{offerOf("c-9")};
    desk.scanOffer();
    EXPECT_TRUE(desk.offer().details);
    EXPECT_EQ(desk.offer().error, englishOffer(OfferText::customerMismatch));
    EXPECT_EQ(desk.calls(OfferProcedure::Preview), 0);
    EXPECT_FALSE(desk.panel()->canConfirm());
}

struct UnavailableCase {
    const char* name;
    state::Json answer;
};

class OfferUnavailable : public ::testing::TestWithParam<UnavailableCase> {};

TEST_P(OfferUnavailable, IsNeitherShownNorPreviewed) {
    OfferDesk desk;
    desk.harness.offers.standing[OfferProcedure::Inspect] = state::OfferResult{GetParam().answer};
    desk.scanOffer();
    EXPECT_FALSE(desk.offer().details);
    EXPECT_EQ(desk.offer().error, englishOffer(OfferText::unavailable));
    EXPECT_EQ(desk.calls(OfferProcedure::Preview), 0);
    EXPECT_FALSE(desk.panel()->canConfirm());
}

state::Json withoutCustomerId() {
    state::Json offer = offerOf("c-1");
    offer["customer"]["id"] = "";
    return offer;
}

INSTANTIATE_TEST_SUITE_P(Table, OfferUnavailable,
                         ::testing::Values(UnavailableCase{"InAnotherCurrency",
                                                           offerOf("c-1", "USD")},
                                           UnavailableCase{"OfNobody", withoutCustomerId()}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(OfferPanel, APreviewForAnOlderBasketIsNeverShown) {
    OfferDesk desk;
    const Gate held = closedGate();
    desk.harness.offers.gates[OfferProcedure::Preview].push_back(held);
    desk.scanOffer();
    EXPECT_TRUE(desk.offer().previewing);

    // The cashier adds another loaf while the preview is on its way.
    desk.harness.controller->sale().setLineQuantity("p-1", 2);
    open(held);
    settle();
    EXPECT_EQ(desk.panel()->currentPreview(), nullptr);
    EXPECT_FALSE(desk.panel()->canConfirm());

    desk.harness.offers.standing[OfferProcedure::Preview] =
        state::OfferResult{previewOf(180, 1620)};
    desk.pass(350ms);
    ASSERT_NE(desk.panel()->currentPreview(), nullptr);
    EXPECT_EQ(desk.panel()->currentPreview()->net_minor, 1620);
    EXPECT_EQ(desk.harness.offers.calls.back().second.at("p_total_minor"), 1800);
}

TEST(OfferPanel, AConfirmationIsSavedBeforeItIsSentAndRemovedOnceRecorded) {
    OfferDesk desk;
    desk.scanOffer();
    ASSERT_TRUE(desk.panel()->canConfirm());
    const Gate held = closedGate();
    desk.harness.offers.gates[OfferProcedure::GetResult].push_back(held);
    QCoro::Task<> done = desk.panel()->confirm();
    QCoro::Task<> doubleClick = desk.panel()->confirm();
    settle();
    ASSERT_EQ(desk.savedAttempts().size(), 1U);
    EXPECT_EQ(desk.savedAttempts().front().at("request").at("p_offer_code"), kCode);
    EXPECT_TRUE(desk.harness.state().actionLock);

    open(held);
    settle();
    EXPECT_EQ(desk.calls(OfferProcedure::Confirm), 1);
    EXPECT_TRUE(desk.savedAttempts().empty());
    EXPECT_EQ(desk.harness.state().offerCode, std::nullopt);
    EXPECT_EQ(desk.harness.state().message, englishOffer(OfferText::success));
    EXPECT_TRUE(desk.harness.state().basket.empty());
    EXPECT_FALSE(desk.harness.state().actionLock);
}

TEST(OfferPanel, ALostAnswerStaysUnresolvedAndItsRetryReadsTheRecordedResult) {
    OfferDesk desk;
    desk.scanOffer();
    desk.harness.offers.answers[OfferProcedure::Confirm] = {
        std::unexpected(backend::BackendError{.code = "", .message = "timeout"})};
    desk.confirm();

    ASSERT_TRUE(desk.offer().activeAttempt);
    EXPECT_EQ(desk.offer().error,
              englishOffer(OfferText::error) + u' ' + englishOffer(OfferText::unresolved));
    EXPECT_EQ(desk.savedAttempts().size(), 1U);
    EXPECT_TRUE(desk.harness.state().actionLock);
    desk.panel()->remove(); // cannot walk away from it
    EXPECT_NE(desk.panel(), nullptr);

    desk.retryFindingItRecorded();
}

TEST(OfferPanel, AnAttemptThatCannotBeSavedSendsNothing) {
    OfferDesk desk;
    desk.scanOffer();
    desk.harness.host.failures["save_offer_attempts"] = 1;
    desk.confirm();
    EXPECT_EQ(desk.offer().error, englishOffer(OfferText::storage));
    EXPECT_FALSE(desk.offer().activeAttempt);
    EXPECT_EQ(desk.calls(OfferProcedure::GetResult), 0);
    EXPECT_EQ(desk.calls(OfferProcedure::Confirm), 0);
    EXPECT_FALSE(desk.harness.state().actionLock);
}

state::OfferAttempt savedAttemptOf(std::string deviceId) {
    return state::OfferAttempt{.currency = "ILS",
                               .id = "6f1c2a4e-8b0d-4c3a-9e2f-0a1b2c3d4e5f",
                               .merchantId = "merchant-1",
                               .deviceId = std::move(deviceId),
                               .createdAt = "2026-12-15T10:00:00.000Z",
                               .request = {.p_offer_code = "VTO-HGFEDCBA",
                                           .p_total_minor = 1000,
                                           .p_eligible_minor = 1000,
                                           .p_free_item_minor = 0,
                                           .p_cashier_confirmed = true,
                                           .p_items = {}}};
}

TEST(OfferPanel, ASavedAttemptOfThisRegisterBlocksNewOffersUntilResumedAndSettled) {
    OfferDesk desk;
    desk.harness.host.documents["attempts"] =
        state::Json::array({state::Json(savedAttemptOf("device-1"))}).dump();
    desk.scanOffer();
    ASSERT_EQ(desk.panel()->thisRegistersAttempts().size(), 1U);
    EXPECT_TRUE(desk.panel()->anotherAttemptWaiting());
    EXPECT_FALSE(desk.panel()->canConfirm());

    desk.panel()->resume(desk.panel()->thisRegistersAttempts().front());
    settle();
    EXPECT_TRUE(desk.harness.state().actionLock);
    EXPECT_EQ(desk.offer().codeText, QStringLiteral("VTO-HGFEDCBA"));
    EXPECT_EQ(desk.panel()->displayTotal(), 1000);
    EXPECT_TRUE(desk.panel()->canConfirm());

    desk.confirm();
    ASSERT_EQ(desk.calls(OfferProcedure::Confirm), 1);
    EXPECT_EQ(desk.harness.offers.calls.back().second.at("p_offer_code"), "VTO-HGFEDCBA");
    // A resumed attempt is not the sale on screen: the basket stays.
    EXPECT_EQ(desk.harness.state().basket.size(), 1U);
    EXPECT_TRUE(desk.harness.state().customer);
    EXPECT_EQ(desk.harness.state().offerCode, std::nullopt);
}

TEST(OfferPanel, AnotherRegistersAttemptIsNeitherListedNorBlocking) {
    OfferDesk desk;
    desk.harness.host.documents["attempts"] =
        state::Json::array({state::Json(savedAttemptOf("device-9"))}).dump();
    desk.scanOffer();
    EXPECT_TRUE(desk.panel()->thisRegistersAttempts().empty());
    EXPECT_TRUE(desk.panel()->canConfirm());
}

TEST(OfferPanel, ALanguageSwitchDuringTheSaveIsNotAChangedOffer) {
    OfferDesk desk;
    desk.scanOffer();
    ASSERT_TRUE(desk.panel()->canConfirm());
    const Gate saving = closedGate();
    desk.harness.host.holds["save_offer_attempts"].push_back(saving);
    QCoro::Task<> done = desk.panel()->confirm();
    settle();
    desk.harness.controller->toggleLocale(); // the inspection runs again
    settle();
    open(saving);
    settle();
    desk.pass(200ms);
    EXPECT_EQ(desk.calls(OfferProcedure::Confirm), 1);
    EXPECT_TRUE(desk.savedAttempts().empty());
    EXPECT_EQ(desk.harness.state().offerCode, std::nullopt);
    EXPECT_FALSE(desk.harness.state().actionLock);
}

TEST(OfferPanel, AResumedAttemptOfTheSaleOnScreenEndsThatSaleWhenItResolves) {
    OfferDesk desk;
    state::OfferAttempt attempt = savedAttemptOf("device-1");
    attempt.request.p_offer_code = kCode;
    attempt.request.p_total_minor = 900;
    attempt.request.p_eligible_minor = 900;
    attempt.request.p_items = {}; // "p-1" is no catalogue item id: only the total says it
    desk.harness.host.documents["attempts"] = state::Json::array({state::Json(attempt)}).dump();
    desk.scanOffer(); // as the draft brings it back after a restart
    ASSERT_EQ(desk.panel()->thisRegistersAttempts().size(), 1U);
    desk.harness.offers.answers[OfferProcedure::GetResult] = {
        state::OfferResult{state::Json{{"status", "confirmed"}}}};

    desk.panel()->resume(desk.panel()->thisRegistersAttempts().front());
    settle();
    desk.confirm();
    EXPECT_EQ(desk.calls(OfferProcedure::Confirm), 0); // the recorded one is read
    EXPECT_TRUE(desk.harness.state().basket.empty());
    EXPECT_EQ(desk.harness.state().customer, std::nullopt);
    EXPECT_FALSE(desk.harness.controller->canCheckout());
    EXPECT_EQ(desk.harness.state().message, englishOffer(OfferText::success));
}

TEST(OfferPanel, AConfirmationWhoseRemovalFailedIsSettledByTheRetry) {
    OfferDesk desk;
    desk.scanOffer();
    // The attempt is saved, the backend confirms, and its removal fails.
    desk.harness.host.failWhen = [saves = 0](const std::string& command,
                                             const state::Json&) mutable {
        return command == "save_offer_attempts" && ++saves == 2;
    };
    desk.confirm();
    ASSERT_TRUE(desk.offer().activeAttempt);
    EXPECT_EQ(desk.savedAttempts().size(), 1U);
    EXPECT_TRUE(desk.harness.state().actionLock);

    desk.harness.host.failWhen = nullptr;
    desk.retryFindingItRecorded();
}

struct CancelCase {
    const char* name;
    state::Json answer;
    std::optional<QString> message;
};

class OfferCancel : public ::testing::TestWithParam<CancelCase> {};

TEST_P(OfferCancel, AnAttemptRecordedAfterAllCompletesElseThePanelCloses) {
    OfferDesk desk;
    desk.scanOffer();
    desk.harness.offers.answers[OfferProcedure::Confirm] = {
        std::unexpected(backend::BackendError{.code = "", .message = "timeout"})};
    desk.confirm();
    desk.harness.controller->clearMessage();
    desk.harness.offers.answers[OfferProcedure::Cancel] = {state::OfferResult{GetParam().answer}};

    QCoro::Task<> cancelled = desk.panel()->cancel();
    settle();
    EXPECT_EQ(desk.harness.state().offerCode, std::nullopt);
    EXPECT_EQ(desk.harness.state().message, GetParam().message);
    EXPECT_TRUE(desk.savedAttempts().empty());
    EXPECT_FALSE(desk.harness.state().actionLock);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OfferCancel,
    ::testing::Values(CancelCase{"cancelled", state::Json{{"status", "cancelled"}}, std::nullopt},
                      CancelCase{
                          "recordedAndReversed",
                          state::Json{{"status", "recorded"}, {"result", {{"status", "reversed"}}}},
                          englishOffer(OfferText::reversed)}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(OfferPanel, AFailedCancelKeepsTheAttempt) {
    OfferDesk desk;
    desk.scanOffer();
    desk.harness.offers.answers[OfferProcedure::Confirm] = {
        std::unexpected(backend::BackendError{.code = "", .message = "timeout"})};
    desk.confirm();
    desk.harness.offers.answers[OfferProcedure::Cancel] = {
        std::unexpected(backend::BackendError{.code = "", .message = "timeout"})};
    QCoro::Task<> cancelled = desk.panel()->cancel();
    settle();
    ASSERT_NE(desk.panel(), nullptr);
    EXPECT_EQ(desk.offer().error, englishOffer(OfferText::unresolved));
    EXPECT_EQ(desk.savedAttempts().size(), 1U);
    EXPECT_TRUE(desk.harness.state().actionLock);
}

TEST(OfferPanel, PartOnlyFillsTheWholeTotalAsPlainDecimals) {
    OfferDesk desk;
    desk.scanOffer();
    desk.panel()->setPartOnly(true);
    EXPECT_EQ(desk.offer().eligibleText, QStringLiteral("9.00"));
    desk.panel()->setEligibleText(QStringLiteral("4.50"));
    desk.pass(350ms);
    EXPECT_EQ(desk.harness.offers.calls.back().second.at("p_eligible_minor"), 450);
}

} // namespace
} // namespace revodivi::ui::testing
