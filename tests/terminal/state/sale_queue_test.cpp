#include "tests/terminal/state/queue_test_support.h"

#include <gtest/gtest.h>

#include <QTest>

namespace revodivi::state {
namespace {

using namespace testing;

class SaleQueueTest : public ::testing::Test {
protected:
    template <typename T> T await(QCoro::Task<T> task) { return QCoro::waitFor(std::move(task)); }

    QueueDocument stored() {
        auto document = await(queue.list());
        EXPECT_TRUE(document.has_value()) << document.error();
        return document.value_or(QueueDocument{});
    }

    Json storedSale(const std::string& key) {
        for (const Json& entry : stored())
            if (entry.at("idempotencyKey") == key)
                return entry;
        return nullptr;
    }

    void enqueue(const Json& sale) {
        ASSERT_TRUE(await(queue.enqueue(sale, kRegister)).has_value());
    }

    RealHost host;
    FailingStore store{host.store};
    ScriptedBackend backend;
    SaleQueue queue{store, backend};
};

TEST_F(SaleQueueTest, EnqueueStampsTheRegisterAndIgnoresARepeatedKey) {
    enqueue(saleObject("k1"));
    DeviceCredentials other = kRegister;
    other.deviceId = "device-2";
    ASSERT_TRUE(await(queue.enqueue(saleObject("k1"), other)).has_value());

    const QueueDocument document = stored();
    ASSERT_EQ(document.size(), 1u);
    EXPECT_EQ(document[0].at("deviceId"), "device-1") << "the earlier entry's stamps stay";
    std::vector<std::string> members;
    for (const auto& [key, value] : document[0].items())
        members.push_back(key);
    EXPECT_EQ(std::vector(members.end() - 3, members.end()),
              (std::vector<std::string>{"redemptionId", "merchantId", "deviceId"}));
}

TEST_F(SaleQueueTest, MutationsNeverLoseAConcurrentChange) {
    std::vector<QCoro::Task<StoreResult<void>>> pending;
    for (int index = 0; index < 12; ++index)
        pending.push_back(queue.enqueue(saleObject("k" + std::to_string(index)), kRegister));
    pending.push_back(queue.acknowledge("k3"));
    for (auto& task : pending)
        EXPECT_TRUE(QCoro::waitFor(std::move(task)).has_value());
    const QueueDocument document = stored();
    EXPECT_EQ(document.size(), 11u);
    EXPECT_EQ(document.front().at("idempotencyKey"), "k0") << "oldest first";
}

TEST_F(SaleQueueTest, BackgroundReplayAsksBeforeItSendsAndRemovesConfirmedSales) {
    enqueue(saleObject("k1"));
    backend.onSend = [](const Json&) {
        return ScriptedBackend::SendAnswer(std::unexpected(backendFailure("", "timed out")));
    };
    auto first = await(queue.flush(kRegister));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(backend.calls, (std::vector<std::string>{"check k1", "send k1"}));
    EXPECT_EQ(storedSale("k1").at("status"), "pending") << "an unknown outcome changes nothing";

    // The lost answer was in fact recorded: the next flush learns it by asking.
    backend.onCheck = [](const std::string&) {
        return ScriptedBackend::CheckAnswer(
            std::optional<SaleResult>(SaleResult{"processed", 7, 0}));
    };
    backend.calls.clear();
    auto second = await(queue.flush(kRegister));
    ASSERT_TRUE(second.has_value());
    EXPECT_TRUE(second->empty());
    EXPECT_EQ(backend.calls, (std::vector<std::string>{"check k1"}));
}

struct RejectionCase {
    const char* name;
    std::int64_t discount;
    BackendError failure;
    std::optional<std::string> reason; // none: left pending
};

void PrintTo(const RejectionCase& c, std::ostream* out) {
    *out << c.name;
}

class SendFailures : public SaleQueueTest, public ::testing::WithParamInterface<RejectionCase> {};

TEST_P(SendFailures, EndInTheRightMarking) {
    const RejectionCase& c = GetParam();
    enqueue(saleObject("k1", c.discount));
    backend.onSend = [&c](const Json&) {
        return ScriptedBackend::SendAnswer(std::unexpected(c.failure));
    };
    auto result = await(queue.process(kRegister, saleObject("k1", c.discount), true));
    ASSERT_TRUE(result.has_value()) << "a backend failure never fails process";
    EXPECT_EQ(*result, std::nullopt);
    const Json entry = storedSale("k1");
    if (!c.reason) {
        EXPECT_EQ(entry.at("status"), "pending");
        EXPECT_FALSE(entry.contains("reviewReason"));
    } else {
        EXPECT_EQ(entry.at("status"), "needs_review");
        EXPECT_EQ(entry.at("reviewReason"), *c.reason);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, SendFailures,
    ::testing::Values(
        RejectionCase{"IntegrityViolation", 0, backendFailure("23505", "duplicate"),
                      "server_rejected"},
        RejectionCase{"RaisedByProcedure", 0, backendFailure("P0001", "Sale refused"),
                      "server_rejected"},
        RejectionCase{"InvalidAuthorisation", 0, backendFailure("28000", "revoked"),
                      "server_rejected"},
        RejectionCase{"Timeout", 0, backendFailure("", "timed out"), std::nullopt},
        RejectionCase{"ServerError", 0, backendFailure("57014", "cancelled"), std::nullopt},
        RejectionCase{"DiscountedTimeout", 150, backendFailure("", "timed out"),
                      "discount_unconfirmed"},
        RejectionCase{"DiscountedBalance", 150, backendFailure("P0001", "Insufficient points"),
                      "redemption_balance"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(SaleQueueTest, HeldSalesWithoutDiscountAreSkippedByBackgroundReplay) {
    enqueue(saleObject("k1"));
    backend.onSend = [](const Json&) {
        return ScriptedBackend::SendAnswer(
            std::unexpected(backendFailure("23514", "check violation")));
    };
    ASSERT_TRUE(await(queue.flush(kRegister)).has_value());
    EXPECT_EQ(storedSale("k1").at("reviewReason"), "server_rejected");
    backend.calls.clear();
    ASSERT_TRUE(await(queue.flush(kRegister)).has_value());
    ASSERT_TRUE(await(queue.flush(kRegister)).has_value());
    EXPECT_TRUE(backend.calls.empty());

    // The cashier's retry of a held sale asks first.
    backend.onSend = [](const Json&) {
        return ScriptedBackend::SendAnswer(SaleResult{"processed", 7, 0});
    };
    auto retried = await(queue.process(kRegister, storedSale("k1"), true));
    ASSERT_TRUE(retried.has_value());
    EXPECT_EQ((*retried)->status, "processed");
    EXPECT_EQ(backend.calls, (std::vector<std::string>{"check k1", "send k1"}));
    EXPECT_TRUE(stored().empty());
}

TEST_F(SaleQueueTest, DiscountedSalesAreNeverSentByBackgroundReplay) {
    enqueue(saleObject("k1", 200));
    ASSERT_TRUE(await(queue.flush(kRegister)).has_value());
    EXPECT_EQ(storedSale("k1").at("reviewReason"), "discount_unconfirmed");

    // A redemption reason it already has is kept; it is asked about every time.
    Json held = storedSale("k1");
    ASSERT_TRUE(await(queue.acknowledge("k1")).has_value());
    held["reviewReason"] = "redemption_daily_limit";
    enqueue(held);
    ASSERT_TRUE(await(queue.flush(kRegister)).has_value());
    EXPECT_EQ(storedSale("k1").at("reviewReason"), "redemption_daily_limit");
    EXPECT_EQ(std::ranges::count(backend.calls, std::string("send k1")), 0);
    EXPECT_EQ(std::ranges::count(backend.calls, std::string("check k1")), 2);
}

// How background replay reads a stored discount: only the number 0 is none.
struct DiscountCase {
    const char* name;
    /// Discarded: the member is left out.
    Json discountMinor;
    bool sentInBackground;
};

void PrintTo(const DiscountCase& c, std::ostream* out) {
    *out << c.name;
}

class StoredDiscounts : public SaleQueueTest, public ::testing::WithParamInterface<DiscountCase> {};

TEST_P(StoredDiscounts, AreSentInTheBackgroundOnlyWhenZero) {
    const DiscountCase& c = GetParam();
    Json sale = saleObject("k1");
    if (c.discountMinor.is_discarded())
        sale.erase("discountMinor");
    else
        sale["discountMinor"] = c.discountMinor;
    enqueue(sale);
    ASSERT_TRUE(await(queue.flush(kRegister)).has_value());
    if (c.sentInBackground) {
        EXPECT_EQ(backend.calls, (std::vector<std::string>{"check k1", "send k1"}));
        EXPECT_TRUE(stored().empty());
    } else {
        EXPECT_EQ(backend.calls, (std::vector<std::string>{"check k1"}));
        EXPECT_EQ(storedSale("k1").at("reviewReason"), "discount_unconfirmed");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Discounts, StoredDiscounts,
    ::testing::Values(DiscountCase{"IntegerZero", 0, true}, DiscountCase{"FloatZero", 0.0, true},
                      DiscountCase{"Text", "500", false}, DiscountCase{"TextZero", "0", false},
                      DiscountCase{"Null", nullptr, false}, DiscountCase{"True", true, false},
                      DiscountCase{"Fraction", 0.5, false}, DiscountCase{"Negative", -100, false},
                      DiscountCase{"Missing", Json(Json::value_t::discarded), false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(SaleQueueTest, SalesOfAnotherRegisterAreHeldAndNeverSent) {
    Json foreign = saleObject("k1");
    foreign["merchantId"] = "merchant-1";
    foreign["deviceId"] = "device-9";
    DeviceCredentials theirs = kRegister;
    theirs.deviceId = "device-9";
    ASSERT_TRUE(await(queue.enqueue(foreign, theirs)).has_value());
    for (const bool explicitRequest : {false, true}) {
        auto result = await(queue.process(kRegister, storedSale("k1"), explicitRequest));
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, std::nullopt);
        EXPECT_EQ(storedSale("k1").at("reviewReason"), "wrong_device");
    }
    EXPECT_TRUE(backend.calls.empty());
}

TEST_F(SaleQueueTest, CheckoutOfAPendingSaleSendsAtOnce) {
    enqueue(saleObject("k1"));
    auto result = await(queue.process(kRegister, saleObject("k1"), true));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ((*result)->points, 7);
    EXPECT_EQ(backend.calls, (std::vector<std::string>{"send k1"}));
    EXPECT_TRUE(stored().empty());
}

TEST_F(SaleQueueTest, ConcurrentBackgroundCallsShareOneRun) {
    enqueue(saleObject("k1"));
    backend.checkGate = std::make_shared<QPromise<void>>();
    backend.checkGate->start();
    auto first = queue.process(kRegister, saleObject("k1"));
    auto second = queue.process(kRegister, saleObject("k1"));
    QTest::qWait(20);
    backend.checkGate->finish();
    const auto a = QCoro::waitFor(std::move(first));
    const auto b = QCoro::waitFor(std::move(second));
    ASSERT_TRUE(a.has_value() && b.has_value());
    EXPECT_EQ((*a)->status, "processed");
    EXPECT_EQ((*b)->status, "processed");
    EXPECT_EQ(backend.calls, (std::vector<std::string>{"check k1", "send k1"}));
}

TEST_F(SaleQueueTest, RetryDuringABackgroundCheckWaitsThenSends) {
    enqueue(saleObject("k1", 300));
    backend.checkGate = std::make_shared<QPromise<void>>();
    backend.checkGate->start();
    auto background = queue.process(kRegister, saleObject("k1", 300));
    QTest::qWait(20);
    auto retry = queue.process(kRegister, saleObject("k1", 300), true);
    QTest::qWait(20);
    EXPECT_EQ(backend.calls, (std::vector<std::string>{"check k1"}))
        << "the retry waits for the check";
    backend.checkGate->finish();

    const auto checked = QCoro::waitFor(std::move(background));
    ASSERT_TRUE(checked.has_value());
    EXPECT_EQ(*checked, std::nullopt);
    const auto sent = QCoro::waitFor(std::move(retry));
    ASSERT_TRUE(sent.has_value());
    ASSERT_TRUE(sent->has_value()) << "the check found nothing, so the retry sent the sale";
    EXPECT_EQ(backend.calls, (std::vector<std::string>{"check k1", "send k1"}));
    EXPECT_TRUE(stored().empty());
}

TEST_F(SaleQueueTest, AMarkingThatCannotBeWrittenFailsTheRunAndTheFlush) {
    enqueue(saleObject("k1"));
    backend.onSend = [](const Json&) {
        return ScriptedBackend::SendAnswer(std::unexpected(backendFailure("23505", "duplicate")));
    };
    store.failSaves = 1;
    auto flushed = await(queue.flush(kRegister));
    ASSERT_FALSE(flushed.has_value());
    EXPECT_EQ(flushed.error(), "The disk is full");
    EXPECT_EQ(storedSale("k1").at("status"), "pending") << "the previous document stays";
}

TEST_F(SaleQueueTest, AFailedAcknowledgeIsHandledLikeABackendFailure) {
    enqueue(saleObject("k1", 100));
    store.failSaves = 1; // the acknowledge after a successful send
    auto result = await(queue.process(kRegister, saleObject("k1", 100), true));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, std::nullopt);
    EXPECT_EQ(storedSale("k1").at("reviewReason"), "discount_unconfirmed");
}

TEST(TerminalSaleStore, RefusesDocumentsItCannotReadSafely) {
    for (
        const char* text :
        {R"({})", R"([{"id":"a","idempotencyKey":"k","customerCodeOrPhone":"c","totalMinor":1}])",
         R"([{"id":"a","idempotencyKey":"k","customerCodeOrPhone":"c","totalMinor":1.5,"lineItems":[]}])",
         R"([{"id":1,"idempotencyKey":"k","customerCodeOrPhone":"c","totalMinor":1,"lineItems":[]}])",
         "[1]"})
        EXPECT_EQ(readQueueDocument(text), std::nullopt) << text;
    const auto readable = readQueueDocument(
        R"([{"id":"a","idempotencyKey":"k","customerCodeOrPhone":"c","totalMinor":1,"lineItems":[],"extra":{"x":1}}])");
    ASSERT_TRUE(readable.has_value());
    EXPECT_EQ(readable->front().at("extra").dump(), R"({"x":1})") << "other members are kept";
}

TEST(TerminalSaleStore, WithoutTheHostReadsEmptyAndCannotWrite) {
    TerminalSaleStore store(nullptr);
    const auto loaded = QCoro::waitFor(store.load());
    ASSERT_TRUE(loaded.has_value());
    EXPECT_TRUE(loaded->empty());
    const auto saved = QCoro::waitFor(store.save({saleObject("k")}));
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error(), "Native storage is required");
}

TEST_F(SaleQueueTest, AnUnreadableStoredDocumentFailsListAndMutations) {
    const auto written = QCoro::waitFor(host.bridge.invoke(
        "save_encrypted_queue", {{"queueJson", R"([{"id":"a","idempotencyKey":"k"}])"}}));
    ASSERT_TRUE(written.has_value()) << written.error();
    const auto listed = await(queue.list());
    ASSERT_FALSE(listed.has_value());
    EXPECT_EQ(listed.error(), "Saved sales could not be read safely");
    const auto enqueued = await(queue.enqueue(saleObject("k2"), kRegister));
    ASSERT_FALSE(enqueued.has_value());
    EXPECT_EQ(enqueued.error(), "Saved sales could not be read safely");
}

} // namespace
} // namespace revodivi::state
