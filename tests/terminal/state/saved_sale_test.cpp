#include "terminal/state/saved_sale.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace revodivi::state {
namespace {

/// What a stored record reads as, beside the record itself.
struct Reading {
    std::string id;
    std::string idempotencyKey;
    std::string currency;
    double totalMinor = 0;
    double discountMinor = 0;
    bool needsReview = false;
    std::optional<std::string> reviewReason;
    bool redeems = false;
};

struct ReadCase {
    const char* name;
    Json stored;
    Reading expected;
};

/// A record as the queue writes it, held for review after a redemption
/// whose outcome was lost.
Json heldRedemption() {
    return Json{{"id", "sale-1"},
                {"idempotencyKey", "revodivi-k-1"},
                {"customerCodeOrPhone", "0501234567"},
                {"totalMinor", 1250},
                {"currency", "ILS"},
                {"lineItems", Json::array()},
                {"occurredAt", "2026-12-15T10:00:00.000Z"},
                {"createdAt", "2026-12-15T10:00:00.000Z"},
                {"status", "needs_review"},
                {"customerId", "c-1"},
                {"discountMinor", 300},
                {"redemptionId", nullptr},
                {"reviewReason", "redemption_unconfirmed"}};
}

/// Every member the register reads, each of a type it does not expect.
Json wrongTypes() {
    return Json{{"id", 7},
                {"idempotencyKey", nullptr},
                {"currency", Json::array({"ILS"})},
                {"totalMinor", "1250"},
                {"discountMinor", true},
                {"status", Json{{"kind", "needs_review"}}},
                {"reviewReason", 42}};
}

class ReadSavedSale : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadSavedSale, ReadsLenientlyAndKeepsTheRecordAsStored) {
    const ReadCase& row = GetParam();
    const SavedSale sale = readSavedSale(row.stored);
    const Reading& want = row.expected;
    EXPECT_EQ(sale.id, want.id);
    EXPECT_EQ(sale.idempotencyKey, want.idempotencyKey);
    EXPECT_EQ(sale.currency, want.currency);
    EXPECT_EQ(sale.totalMinor, want.totalMinor);
    EXPECT_EQ(sale.discountMinor, want.discountMinor);
    EXPECT_EQ(sale.needsReview, want.needsReview);
    EXPECT_EQ(sale.reviewReason, want.reviewReason);
    EXPECT_EQ(sale.redeems(), want.redeems);
    // A retry sends the record exactly as it was stored: same members, same
    // order, the odd ones too.
    EXPECT_EQ(sale.stored.dump(), row.stored.dump());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadSavedSale,
    ::testing::Values(ReadCase{"heldRedemption", heldRedemption(),
                               Reading{.id = "sale-1",
                                       .idempotencyKey = "revodivi-k-1",
                                       .currency = "ILS",
                                       .totalMinor = 1250,
                                       .discountMinor = 300,
                                       .needsReview = true,
                                       .reviewReason = "redemption_unconfirmed",
                                       .redeems = true}},
                      ReadCase{"pendingWithoutPoints",
                               Json{{"id", "sale-2"},
                                    {"idempotencyKey", "revodivi-k-2"},
                                    {"totalMinor", 900},
                                    {"currency", "USD"},
                                    {"status", "pending"},
                                    {"discountMinor", 0}},
                               Reading{.id = "sale-2",
                                       .idempotencyKey = "revodivi-k-2",
                                       .currency = "USD",
                                       .totalMinor = 900}},
                      ReadCase{"reviewWithoutReason",
                               Json{{"status", "needs_review"}, {"reviewReason", nullptr}},
                               Reading{.needsReview = true}},
                      ReadCase{"membersMissing", Json::object(), Reading{}},
                      // A number that is no number reads as 0: never as NaN, which would
                      // pass for a discount and hold the sale as a redemption.
                      ReadCase{"membersOfTheWrongType", wrongTypes(), Reading{}},
                      ReadCase{"amountsNull",
                               Json{{"totalMinor", nullptr}, {"discountMinor", nullptr}},
                               Reading{}},
                      ReadCase{"aTextEntry", Json("sale-1"), Reading{}},
                      ReadCase{"anArrayEntry", Json::array({"sale-1", 1250}), Reading{}},
                      ReadCase{"aNullEntry", Json(nullptr), Reading{}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ReadSavedSales, ReadsEveryEntryInQueueOrderKeepingTheOddOnes) {
    const QueueDocument queue{heldRedemption(), Json("not a sale"),
                              Json{{"id", "sale-3"}, {"totalMinor", 400}}};
    const std::vector<SavedSale> sales = readSavedSales(queue);
    ASSERT_EQ(sales.size(), queue.size());
    for (std::size_t index = 0; index < queue.size(); ++index)
        EXPECT_EQ(sales[index], readSavedSale(queue[index])) << "entry " << index;
    EXPECT_EQ(sales[0].id, "sale-1");
    EXPECT_EQ(sales[1].stored, Json("not a sale"));
    EXPECT_EQ(sales[2].totalMinor, 400);
    EXPECT_TRUE(readSavedSales(QueueDocument{}).empty());
}

} // namespace
} // namespace revodivi::state
