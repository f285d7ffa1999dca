#include "terminal/state/offer_attempt_store.h"
#include "tests/terminal/state/store_test_support.h"

#include <gtest/gtest.h>

namespace revodivi::state {
namespace {

using namespace testing;

OfferAttempt makeAttempt(const std::string& id) {
    return OfferAttempt{.currency = "USD",
                        .id = id,
                        .merchantId = "merchant-1",
                        .deviceId = "device-1",
                        .createdAt = "2026-12-15T10:00:00.000Z",
                        .request = {.p_offer_code = "VTO-ABCD2345",
                                    .p_total_minor = 1000,
                                    .p_eligible_minor = 1000,
                                    .p_free_item_minor = 0,
                                    .p_cashier_confirmed = true,
                                    .p_items = {{"p-1", 1, 1000}}}};
}

std::string attemptsText(int count) {
    Json document = Json::array();
    for (int index = 0; index < count; ++index)
        document.push_back(makeAttempt("attempt-" + std::to_string(index)));
    return document.dump();
}

class OfferAttemptStoreTest : public ::testing::Test {
protected:
    template <typename T> T await(QCoro::Task<T> task) { return QCoro::waitFor(std::move(task)); }

    std::vector<std::string> storedIds() {
        auto document = await(store.loadAttempts());
        EXPECT_TRUE(document.has_value()) << document.error();
        std::vector<std::string> ids;
        for (const Json& attempt : document.value_or(AttemptsDocument{}))
            ids.push_back(attempt.at("id").get<std::string>());
        return ids;
    }

    std::string storedText() { return loadRaw(host.bridge, "load_offer_attempts"); }

    RealHost host;
    ObservedBridge bridge{host.bridge};
    OfferAttemptStore store{&bridge};
};

TEST_F(OfferAttemptStoreTest, NothingStoredLoadsAsEmpty) {
    auto document = await(store.loadAttempts());
    ASSERT_TRUE(document.has_value()) << document.error();
    EXPECT_TRUE(document->empty());
}

TEST_F(OfferAttemptStoreTest, AddAppendsInMemberOrderAndRemoveDropsTheId) {
    ASSERT_TRUE(await(store.addAttempt(makeAttempt("a"))).has_value());
    ASSERT_TRUE(await(store.addAttempt(makeAttempt("b"))).has_value());
    EXPECT_EQ(storedIds(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(storedText().starts_with(R"([{"currency":"USD","id":"a","merchantId")"))
        << storedText();

    const auto loaded = await(store.loadAttempts());
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->front().get<OfferAttempt>(), makeAttempt("a")) << "read back whole";

    ASSERT_TRUE(await(store.removeAttempt("a")).has_value());
    EXPECT_EQ(storedIds(), (std::vector<std::string>{"b"}));
}

TEST_F(OfferAttemptStoreTest, ReAddingASavedIdSucceedsWithoutChange) {
    ASSERT_TRUE(await(store.addAttempt(makeAttempt("a"))).has_value());
    const std::string before = storedText();
    OfferAttempt again = makeAttempt("a");
    again.deviceId = "device-2";
    again.request.p_total_minor = 5;
    ASSERT_TRUE(await(store.addAttempt(again)).has_value());
    EXPECT_EQ(storedText(), before);
}

TEST_F(OfferAttemptStoreTest, AHundredAndFirstAttemptIsRefusedAndNothingIsWritten) {
    storeRaw(host.bridge, "save_offer_attempts", attemptsText(100));
    const std::string before = storedText();
    bridge.events.clear();

    const auto added = await(store.addAttempt(makeAttempt("one-more")));
    ASSERT_FALSE(added.has_value());
    EXPECT_EQ(added.error(), kResolveSavedOffersFirst);
    EXPECT_EQ(storedText(), before);
    EXPECT_EQ(bridge.events,
              (std::vector<std::string>{"begin load_offer_attempts", "end load_offer_attempts"}))
        << "no write was attempted";

    ASSERT_TRUE(await(store.addAttempt(makeAttempt("attempt-99"))).has_value())
        << "a saved id keeps the document at 100";
}

TEST_F(OfferAttemptStoreTest, AnOverfullDocumentBlocksLoadsAndUpdatesUntilRepaired) {
    storeRaw(host.bridge, "save_offer_attempts", attemptsText(101));

    const auto loaded = await(store.loadAttempts());
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error(), kInvalidOfferRecoveryData);
    const auto removed = await(store.removeAttempt("attempt-0"));
    const auto added = await(store.addAttempt(makeAttempt("x")));
    ASSERT_FALSE(removed.has_value());
    ASSERT_FALSE(added.has_value());
    EXPECT_EQ(removed.error(), kInvalidOfferRecoveryData);
    EXPECT_EQ(added.error(), kInvalidOfferRecoveryData);
    EXPECT_EQ(storedText(), attemptsText(101)) << "nothing is repaired or dropped";

    storeRaw(host.bridge, "save_offer_attempts", attemptsText(100));
    ASSERT_TRUE(await(store.removeAttempt("attempt-0")).has_value());
    EXPECT_EQ(storedIds().size(), 99u);
}

TEST_F(OfferAttemptStoreTest, OneInvalidAttemptRejectsTheWholeDocument) {
    Json document = Json::parse(attemptsText(2));
    document[1]["request"]["p_total_minor"] = 0;
    storeRaw(host.bridge, "save_offer_attempts", document.dump());
    const auto loaded = await(store.loadAttempts());
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error(), kInvalidOfferRecoveryData);
}

TEST_F(OfferAttemptStoreTest, TextThatIsNotJsonFailsWithTheParseFailure) {
    bridge.answers["load_offer_attempts"] = HostAnswer(Json("[{\"id\":"));
    const auto loaded = await(store.loadAttempts());
    ASSERT_FALSE(loaded.has_value());
    EXPECT_NE(loaded.error(), kInvalidOfferRecoveryData);
    EXPECT_NE(loaded.error().find("parse error"), std::string::npos) << loaded.error();
}

TEST_F(OfferAttemptStoreTest, UpdatesRunOneAfterAnotherAndNoneIsLost) {
    std::vector<QCoro::Task<StoreResult<void>>> pending;
    for (int index = 0; index < 8; ++index)
        pending.push_back(store.addAttempt(makeAttempt("a" + std::to_string(index))));
    pending.push_back(store.removeAttempt("a2"));
    for (auto& task : pending)
        EXPECT_TRUE(QCoro::waitFor(std::move(task)).has_value());
    EXPECT_EQ(storedIds(), (std::vector<std::string>{"a0", "a1", "a3", "a4", "a5", "a6", "a7"}));
    ASSERT_EQ(bridge.events.size() % 2, 0u);
    for (std::size_t index = 0; index < bridge.events.size(); index += 2) {
        ASSERT_TRUE(bridge.events[index].starts_with("begin ")) << "no two host calls overlap";
        EXPECT_EQ(bridge.events[index + 1], "end " + bridge.events[index].substr(6));
    }
}

TEST_F(OfferAttemptStoreTest, AFailedWriteReachesItsCallerAloneAndLeavesTheDocument) {
    ASSERT_TRUE(await(store.addAttempt(makeAttempt("a"))).has_value());
    bridge.failures["save_offer_attempts"] = 1;
    auto failing = store.addAttempt(makeAttempt("b"));
    auto next = store.addAttempt(makeAttempt("c"));
    const auto failed = QCoro::waitFor(std::move(failing));
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), "The disk is full");
    EXPECT_TRUE(QCoro::waitFor(std::move(next)).has_value());
    EXPECT_EQ(storedIds(), (std::vector<std::string>{"a", "c"}));
}

TEST_F(OfferAttemptStoreTest, AnAttemptTheLoadWouldRefuseIsNotWritten) {
    OfferAttempt attempt = makeAttempt("a");
    attempt.request.p_total_minor = 0;
    const auto added = await(store.addAttempt(attempt));
    ASSERT_FALSE(added.has_value());
    EXPECT_EQ(added.error(), kInvalidOfferRecoveryData);
    EXPECT_TRUE(storedIds().empty());
}

TEST(OfferAttemptStoreWithoutHost, EveryOperationNeedsNativeStorage) {
    OfferAttemptStore store(nullptr);
    const auto loaded = QCoro::waitFor(store.loadAttempts());
    ASSERT_FALSE(loaded.has_value());
    EXPECT_EQ(loaded.error(), kOfferStorageRequired);
    const auto added = QCoro::waitFor(store.addAttempt(makeAttempt("a")));
    const auto removed = QCoro::waitFor(store.removeAttempt("a"));
    ASSERT_FALSE(added.has_value());
    ASSERT_FALSE(removed.has_value());
    EXPECT_EQ(added.error(), "Native storage required");
    EXPECT_EQ(removed.error(), "Native storage required");
}

// Validity of one stored attempt, decided on the whole document.
struct AttemptCase {
    const char* name;
    std::function<void(Json&)> change;
    bool valid;
};

void PrintTo(const AttemptCase& attemptCase, std::ostream* out) {
    *out << attemptCase.name;
}

class AttemptValidity : public ::testing::TestWithParam<AttemptCase> {};

TEST_P(AttemptValidity, DecidesTheDocument) {
    Json attempt = makeAttempt("a");
    GetParam().change(attempt);
    Json document = Json::array({Json(makeAttempt("b")), attempt});
    EXPECT_EQ(isValidAttemptsDocument(document), GetParam().valid);
}

const std::vector<AttemptCase> kAttemptCases = {
    {"Unchanged", [](Json&) {}, true},
    {"Id128", [](Json& a) { a["id"] = std::string(128, 'x'); }, true},
    {"Id129", [](Json& a) { a["id"] = std::string(129, 'x'); }, false},
    // Counted in UTF-16 units: the emoji is two of them (and four bytes).
    {"Id128Utf16Units", [](Json& a) { a["id"] = std::string(126, 'x') + "\U0001F600"; }, true},
    {"Id129Utf16Units", [](Json& a) { a["id"] = std::string(127, 'x') + "\U0001F600"; }, false},
    {"IdNotText", [](Json& a) { a["id"] = 7; }, false},
    {"Null", [](Json& a) { a = nullptr; }, false},
    {"CurrencyUnsupported", [](Json& a) { a["currency"] = "GBP"; }, false},
    {"JordanianDinar", [](Json& a) { a["currency"] = "JOD"; }, true},
    {"MerchantIdMissing", [](Json& a) { a.erase("merchantId"); }, false},
    {"DeviceIdNull", [](Json& a) { a["deviceId"] = nullptr; }, false},
    {"CreatedAtNumber", [](Json& a) { a["createdAt"] = 1765792800000; }, false},
    {"RequestMissing", [](Json& a) { a.erase("request"); }, false},
    {"OfferCodeInvalid", [](Json& a) { a["request"]["p_offer_code"] = "VTO-ABC"; }, false},
    {"OfferCodeLongForm",
     [](Json& a) { a["request"]["p_offer_code"] = "VTO-0123456789abcdef0123456789ABCDEF"; }, true},
    {"TotalZero", [](Json& a) { a["request"]["p_total_minor"] = 0; }, false},
    {"TotalFraction", [](Json& a) { a["request"]["p_total_minor"] = 10.5; }, false},
    {"TotalUnsafe", [](Json& a) { a["request"]["p_total_minor"] = 9007199254740992; }, false},
    {"TotalLargestSafe", [](Json& a) { a["request"]["p_total_minor"] = 9007199254740991; }, true},
    {"EligibleNegative", [](Json& a) { a["request"]["p_eligible_minor"] = -5; }, true},
    {"EligibleText", [](Json& a) { a["request"]["p_eligible_minor"] = "5"; }, false},
    {"FreeItemMissing", [](Json& a) { a["request"].erase("p_free_item_minor"); }, false},
    {"Items100Unexamined",
     [](Json& a) {
         a["request"]["p_items"] = Json::array();
         for (int i = 0; i < 100; ++i)
             a["request"]["p_items"].push_back("anything");
     },
     true},
    {"Items101",
     [](Json& a) {
         a["request"]["p_items"] = Json::array();
         for (int i = 0; i < 101; ++i)
             a["request"]["p_items"].push_back(Json::object());
     },
     false},
    {"ItemsNotArray", [](Json& a) { a["request"]["p_items"] = Json::object(); }, false},
    {"CashierConfirmedFalse", [](Json& a) { a["request"]["p_cashier_confirmed"] = false; }, true},
    {"CashierConfirmedMissing", [](Json& a) { a["request"].erase("p_cashier_confirmed"); }, false},
    {"CashierConfirmedNumber", [](Json& a) { a["request"]["p_cashier_confirmed"] = 1; }, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, AttemptValidity, ::testing::ValuesIn(kAttemptCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(AttemptsDocument, MustBeAnArrayOfAtMostAHundred) {
    EXPECT_TRUE(isValidAttemptsDocument(Json::array()));
    EXPECT_FALSE(isValidAttemptsDocument(Json::object()));
    EXPECT_TRUE(isValidAttemptsDocument(Json::parse(attemptsText(100))));
    EXPECT_FALSE(isValidAttemptsDocument(Json::parse(attemptsText(101))));
}

} // namespace
} // namespace revodivi::state
