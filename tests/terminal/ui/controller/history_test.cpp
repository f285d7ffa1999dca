#include "terminal/state/queued_sale.h"
#include "terminal/state/saved_sale.h"
#include "terminal/ui/controller/register_controller.h"
#include "terminal/ui/controller/register_rules.h"
#include "tests/support/qstring_print.h"
#include "tests/terminal/ui/controller/sale_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace revodivi::ui::testing {
namespace {

backend::SaleHistoryRow recorded(int index) {
    return {.id = "sale-" + std::to_string(index),
            .created_at = "2026-12-15T10:" + std::to_string(10 + index % 50) + ":00Z",
            .total_minor = 900,
            .currency = "ILS",
            .awarded_points = 9,
            .redeemed_points = std::nullopt,
            .reversed_at = std::nullopt};
}

std::vector<backend::SaleHistoryRow> page(int first, int count) {
    std::vector<backend::SaleHistoryRow> rows;
    for (int index = first; index < first + count; ++index)
        rows.push_back(recorded(index));
    return rows;
}

void load(RegisterHarness& harness, bool more) {
    QCoro::Task<> loaded = harness.controller->history().load(more);
    settle();
}

TEST(History, PagesFollowTheLastRowAndOnlyAFullPageOffersMore) {
    RegisterHarness harness;
    startPaired(harness);
    harness.backend.historyPages = {page(0, 20), page(20, 19)};
    load(harness, false);
    EXPECT_TRUE(harness.state().historyOpen);
    EXPECT_EQ(harness.state().historySales.size(), 20U);
    EXPECT_TRUE(harness.state().historyHasMore);

    load(harness, true);
    ASSERT_EQ(harness.backend.historyCursors.size(), 2U);
    EXPECT_EQ(harness.backend.historyCursors[0],
              std::make_pair(std::optional<QString>(), std::optional<QString>()));
    EXPECT_EQ(harness.backend.historyCursors[1].second, QStringLiteral("sale-19"));
    EXPECT_EQ(harness.backend.historyCursors[1].first,
              QString::fromStdString(recorded(19).created_at));
    EXPECT_EQ(harness.state().historySales.size(), 39U);
    EXPECT_FALSE(harness.state().historyHasMore);

    // Opened again, the first page replaces everything.
    harness.backend.historyPages = {page(0, 3)};
    load(harness, false);
    EXPECT_EQ(harness.state().historySales.size(), 3U);
}

TEST(History, OneLoadAtATimeAndAFailureKeepsTheRows) {
    RegisterHarness harness;
    startPaired(harness);
    harness.backend.historyPages = {page(0, 20)};
    load(harness, false);

    const Gate held = closedGate();
    harness.backend.historyGates.push_back(held);
    harness.backend.historyPages = {std::unexpected(backend::BackendError{.message = "timeout"})};
    QCoro::Task<> first = harness.controller->history().load(true);
    QCoro::Task<> second = harness.controller->history().load(true);
    settle();
    EXPECT_EQ(harness.backend.historyCursors.size(), 2U);
    EXPECT_FALSE(harness.controller->canInstall());
    open(held);
    settle();
    EXPECT_EQ(harness.state().message, english(TextKey::historyFailed));
    EXPECT_EQ(harness.state().historySales.size(), 20U);
    EXPECT_TRUE(harness.state().historyOpen);
    EXPECT_FALSE(harness.state().historyLoading);
}

TEST(History, NotOfflineNorUnpaired) {
    RegisterHarness harness;
    harness.reachability.setOnline(false);
    startPaired(harness);
    load(harness, false);
    EXPECT_FALSE(harness.state().historyOpen);
    EXPECT_TRUE(harness.backend.historyCursors.empty());
}

TEST(Reversal, NeedsThreeCharactersAndSendsTheReasonTrimmed) {
    RegisterHarness harness;
    startPaired(harness);
    harness.backend.historyPages = {page(0, 2), page(0, 2)};
    load(harness, false);
    harness.controller->history().chooseReversal(harness.state().historySales.front());
    EXPECT_FALSE(harness.controller->canInstall());

    harness.controller->history().setReversalReason(QStringLiteral("  ab  "));
    EXPECT_FALSE(harness.controller->canSubmitReversal());
    harness.controller->history().setReversalReason(QStringLiteral("  abc  "));
    EXPECT_TRUE(harness.controller->canSubmitReversal());
    harness.controller->history().setReversalReason(QString(300, u'x'));
    EXPECT_EQ(harness.state().reversalReason.size(), 240U);
    harness.controller->history().setReversalReason(QStringLiteral("  refunded at the till "));

    // The list is read again before the lock is let go.
    const Gate reload = closedGate();
    harness.backend.historyGates.push_back(reload);
    QCoro::Task<> submitted = harness.controller->history().submitReversal();
    settle();
    EXPECT_TRUE(harness.state().historyLoading);
    EXPECT_TRUE(harness.state().actionLock);
    open(reload);
    settle();
    ASSERT_EQ(harness.backend.reversals.size(), 1U);
    EXPECT_EQ(harness.backend.reversals.front(),
              std::make_pair(QStringLiteral("sale-0"), QStringLiteral("refunded at the till")));
    EXPECT_EQ(harness.state().message, english(TextKey::reversed));
    EXPECT_EQ(harness.state().reversalTarget, std::nullopt);
    EXPECT_EQ(harness.backend.historyCursors.size(), 2U); // the first page again
    EXPECT_FALSE(harness.state().actionLock);
}

TEST(Reversal, AFailureKeepsTheTargetAndReasonForAnotherTry) {
    RegisterHarness harness;
    startPaired(harness);
    harness.backend.historyPages = {page(0, 1)};
    load(harness, false);
    harness.controller->history().chooseReversal(harness.state().historySales.front());
    harness.controller->history().setReversalReason(QStringLiteral("mistake"));
    harness.backend.reverseAnswer =
        std::unexpected(backend::BackendError{.code = "", .message = "timeout"});
    QCoro::Task<> submitted = harness.controller->history().submitReversal();
    settle();
    EXPECT_EQ(harness.state().message, english(TextKey::reversalFailed));
    ASSERT_TRUE(harness.state().reversalTarget);
    EXPECT_EQ(harness.state().reversalTarget->id, "sale-0");
    EXPECT_EQ(harness.state().reversalReason, "mistake");
    EXPECT_FALSE(harness.state().actionLock);
}

/// A sale of the paired register sitting in the queue, optionally discounted.
state::Json queuedSale(RegisterHarness& harness, std::int64_t discountMinor = 0,
                       std::optional<std::string> reviewReason = std::nullopt) {
    const domain::BasketLine line{corner().products.front(), 1};
    auto sale = state::buildSaleRecord(
        {line}, "VT-AB12CD", "ILS",
        std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(1790000000000)),
        harness.uuids);
    sale->discountMinor = discountMinor;
    sale->merchantId = "merchant-1";
    sale->deviceId = "device-1";
    if (reviewReason) {
        sale->status = "needs_review";
        sale->reviewReason = reviewReason;
    }
    return state::Json(*sale);
}

/// A register that starts offline with one sale queued and the recovery
/// sheet open. Going online, the flush that follows cannot reach the backend,
/// so the sale is still there for the cashier's retry.
struct RecoveryDesk {
    explicit RecoveryDesk(const state::Json& sale) {
        harness.host.documents["queue"] = state::Json::array({sale}).dump();
        harness.reachability.setOnline(false);
        startPaired(harness);
        harness.controller->history().openRecovery();
    }

    void goOnline() {
        harness.saleBackend.failingChecks = 1;
        harness.reachability.setOnline(true);
        settle();
    }

    [[nodiscard]] const RegisterState& state() const { return harness.state(); }

    RegisterHarness harness;
};

TEST(Recovery, OfflineTheQueueIsListedAndNothingCanBeRetriedOrCancelled) {
    RegisterHarness scratch;
    RecoveryDesk desk(queuedSale(scratch));
    EXPECT_TRUE(desk.state().recoveryOpen);
    EXPECT_EQ(desk.state().queueCount, 1);
    QCoro::Task<> retried =
        desk.harness.controller->history().retrySavedSale(desk.state().savedSales.front());
    QCoro::Task<> cancelled =
        desk.harness.controller->history().cancelSavedSale(desk.state().savedSales.front());
    settle();
    EXPECT_EQ(desk.harness.saleBackend.sends, 0);
    EXPECT_TRUE(desk.harness.backend.cancelledKeys.empty());
}

struct RetryCase {
    const char* name;
    std::int64_t discount;
    std::optional<backend::BackendError> refusal;
    int lostAnswers;
    QString message;
    int queuedAfter;
};

class RecoveryRetry : public ::testing::TestWithParam<RetryCase> {};

TEST_P(RecoveryRetry, TheOutcomeDecidesTheMessage) {
    RegisterHarness scratch;
    const state::Json sale = queuedSale(scratch, GetParam().discount);
    RecoveryDesk desk(sale);
    desk.goOnline();
    if (GetParam().refusal)
        desk.harness.saleBackend.refusals = {*GetParam().refusal};
    desk.harness.saleBackend.lostAnswers = GetParam().lostAnswers;

    QCoro::Task<> retried =
        desk.harness.controller->history().retrySavedSale(state::readSavedSale(sale));
    settle();
    EXPECT_EQ(desk.state().message, GetParam().message);
    EXPECT_EQ(desk.state().queueCount, GetParam().queuedAfter);
    EXPECT_FALSE(desk.state().actionLock);
    EXPECT_FALSE(desk.state().storageLocked);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RecoveryRetry,
    ::testing::Values(
        RetryCase{"recorded", 0, std::nullopt, 0, english(TextKey::recovered), 0},
        RetryCase{"answerLost", 0, std::nullopt, 1, english(TextKey::retryUnconfirmed), 1},
        RetryCase{"discountRefused", 200,
                  backend::BackendError{.code = "P0001", .message = "Insufficient points"}, 0,
                  english(TextKey::discountBalanceError), 1},
        RetryCase{"discountUnanswered", 200, backend::BackendError{.message = "timeout"}, 0,
                  english(TextKey::discountUnconfirmed), 1}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Recovery, ARetryThatCannotReachStorageSaysSoWithoutLockingIt) {
    RegisterHarness scratch;
    const state::Json sale = queuedSale(scratch);
    RecoveryDesk desk(sale);
    desk.goOnline();
    desk.harness.host.failures["load_encrypted_queue"] = 5;
    QCoro::Task<> retried =
        desk.harness.controller->history().retrySavedSale(state::readSavedSale(sale));
    settle();
    EXPECT_EQ(desk.state().message, english(TextKey::storageFailed));
    EXPECT_FALSE(desk.state().storageLocked);
    EXPECT_FALSE(desk.state().actionLock);
}

struct CancelCase {
    const char* name;
    backend::BackendResult<backend::RpcAnswer> answer;
    QString message;
    int queuedAfter;
};

class RecoveryCancel : public ::testing::TestWithParam<CancelCase> {};

TEST_P(RecoveryCancel, TheBackendsAnswerDecidesAndOnlyAnObjectRemovesTheSale) {
    RegisterHarness scratch;
    const state::Json sale = queuedSale(scratch);
    RecoveryDesk desk(sale);
    desk.goOnline();
    desk.harness.backend.cancelAnswer = GetParam().answer;

    QCoro::Task<> cancelled =
        desk.harness.controller->history().cancelSavedSale(state::readSavedSale(sale));
    settle();
    EXPECT_EQ(desk.harness.backend.cancelledKeys,
              std::vector{QString::fromStdString(sale.at("idempotencyKey").get<std::string>())});
    EXPECT_EQ(desk.state().message, GetParam().message);
    EXPECT_EQ(desk.state().queueCount, GetParam().queuedAfter);
    EXPECT_FALSE(desk.state().actionLock);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RecoveryCancel,
    ::testing::Values(
        CancelCase{"notRecorded", backend::RpcAnswer{state::Json{{"cancelled", true}}},
                   english(TextKey::unsentCancelled), 0},
        CancelCase{"alreadyRecorded", backend::RpcAnswer{state::Json{{"recorded", true}}},
                   english(TextKey::alreadyRecorded), 0},
        CancelCase{"nullAnswer", backend::RpcAnswer{state::Json(nullptr)},
                   english(TextKey::retryUnconfirmed), 1},
        CancelCase{"failed",
                   backend::BackendResult<backend::RpcAnswer>(std::unexpected(backend::BackendError{
                       .message = "timeout"})),
                   english(TextKey::retryUnconfirmed), 1}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Recovery, WhileAFlowHoldsTheLockTheSheetStaysOpen) {
    RegisterHarness harness;
    startPaired(harness);
    harness.controller->history().openRecovery();
    harness.controller->setActionLock(true);
    harness.controller->history().close();
    EXPECT_TRUE(harness.state().recoveryOpen);
    harness.controller->setActionLock(false);
    harness.controller->history().close();
    EXPECT_FALSE(harness.state().recoveryOpen);
}

TEST(Reversal, AReversalFinishedDuringLoadMoreReloadsOnceThatPageIsIn) {
    RegisterHarness harness;
    startPaired(harness);
    harness.backend.historyPages = {page(0, 20)};
    load(harness, false);
    harness.controller->history().chooseReversal(harness.state().historySales.front());
    harness.controller->history().setReversalReason(QStringLiteral("Wrong customer"));
    const Gate more = closedGate();
    harness.backend.historyGates.push_back(more);
    harness.backend.historyPages = {page(20, 5)};
    load(harness, true); // "Load more", held
    ASSERT_TRUE(harness.state().historyLoading);

    backend::SaleHistoryRow reversed = recorded(0);
    reversed.reversed_at = "2026-12-15T11:00:00Z";
    std::vector<backend::SaleHistoryRow> reloaded = page(0, 20);
    reloaded.front() = reversed;
    harness.backend.historyPages.push_back(reloaded);
    QCoro::Task<> reversal = harness.controller->history().submitReversal();
    settle();
    EXPECT_TRUE(harness.state().actionLock); // held until the list is read again
    open(more);
    settle();

    ASSERT_EQ(harness.backend.historyCursors.size(), 3U);
    EXPECT_EQ(harness.backend.historyCursors[2].second, std::nullopt);
    ASSERT_FALSE(harness.state().historySales.empty());
    EXPECT_EQ(harness.state().historySales.front().reversed_at, reversed.reversed_at);
    EXPECT_FALSE(harness.state().historyLoading);
    EXPECT_FALSE(harness.state().actionLock);
}

TEST(Reversal, TheReasonKeepsNoControlOrDirectionCharacters) {
    RegisterHarness harness;
    startPaired(harness);
    harness.backend.historyPages = {page(0, 1)};
    load(harness, false);
    harness.controller->history().chooseReversal(harness.state().historySales.front());
    harness.controller->history().setReversalReason(
        QStringLiteral("Wrong\a customer\x1b[31m \u202eتم\u2066 إلغاء\u2069"));
    EXPECT_EQ(QString::fromStdString(harness.state().reversalReason),
              QStringLiteral("Wrong customer[31m تم إلغاء"));
    QCoro::Task<> reversal = harness.controller->history().submitReversal();
    settle();
    ASSERT_EQ(harness.backend.reversals.size(), 1U);
    EXPECT_EQ(harness.backend.reversals.front().second,
              QStringLiteral("Wrong customer[31m تم إلغاء"));
}

struct SheetCase {
    const char* name;
    bool historyOpen;
    bool recoveryOpen;
    bool historyLoading;
    int historyRows;
    int savedSales;
    bool spinner;
    bool emptyLine;
};

class HistorySheetRules : public ::testing::TestWithParam<SheetCase> {};

// The spinner belongs to history mode alone, and the empty line speaks of the
// list the open mode shows, never while a page of it is on its way.
TEST_P(HistorySheetRules, SpinnerAndEmptyLineFollowTheOpenMode) {
    const SheetCase& row = GetParam();
    RegisterState sheet;
    sheet.historyOpen = row.historyOpen;
    sheet.recoveryOpen = row.recoveryOpen;
    sheet.historyLoading = row.historyLoading;
    sheet.historySales = page(0, row.historyRows);
    for (int index = 0; index < row.savedSales; ++index) {
        sheet.savedSales.push_back(
            state::readSavedSale(state::Json{{"id", "q-" + std::to_string(index)}}));
    }
    EXPECT_EQ(rules::showsHistorySheet(sheet), row.historyOpen || row.recoveryOpen);
    EXPECT_EQ(rules::showsHistorySpinner(sheet), row.spinner);
    EXPECT_EQ(rules::showsHistoryEmpty(sheet), row.emptyLine);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HistorySheetRules,
    ::testing::Values(SheetCase{"firstPageLoading", true, false, true, 0, 0, true, false},
                      SheetCase{"noSalesRecorded", true, false, false, 0, 2, false, true},
                      SheetCase{"salesListed", true, false, false, 3, 0, false, false},
                      SheetCase{"nextPageLoading", true, false, true, 20, 0, true, false},
                      SheetCase{"queueEmptyWhileAPageLoads", false, true, true, 0, 0, false, true},
                      SheetCase{"queueEmptyBesideOldHistory", false, true, false, 3, 0, false,
                                true},
                      SheetCase{"queueHoldsASale", false, true, false, 0, 1, false, false},
                      SheetCase{"closed", false, false, true, 0, 0, false, false}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace revodivi::ui::testing
