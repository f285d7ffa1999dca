#include "terminal/state/offer_replay.h"

#include <gtest/gtest.h>

#include <QCoroTask>

#include <deque>

namespace revodivi::state {
namespace {

using backend::BackendResult;
using backend::DeviceCredentials;
using backend::OfferProcedure;

const DeviceCredentials kRegister{.deviceId = "device-1",
                                  .deviceToken = "token",
                                  .merchantId = "merchant-1",
                                  .deviceLabel = "Till",
                                  .merchantName = {}};

/// Answers each offer procedure from a script and keeps every call.
class ScriptedOfferBackend final : public OfferBackend {
public:
    struct Call {
        OfferProcedure procedure;
        Json parameters;
    };

    QCoro::Task<BackendResult<OfferResult>> callOfferProcedure(DeviceCredentials credentials,
                                                               OfferProcedure procedure,
                                                               Json parameters) override {
        EXPECT_EQ(credentials, kRegister);
        calls.push_back({procedure, parameters});
        if (answers.empty())
            co_return std::unexpected(backend::transportFailure("no answer scripted"));
        BackendResult<OfferResult> answer = answers.front();
        answers.pop_front();
        co_return answer;
    }

    std::deque<BackendResult<OfferResult>> answers;
    std::vector<Call> calls;
};

OfferAttempt attempt() {
    return OfferAttempt{.currency = "USD",
                        .id = "0b7f3c52-2f0e-4d8e-9a55-0d5f3f6c1e21",
                        .merchantId = "merchant-1",
                        .deviceId = "device-1",
                        .createdAt = "2026-12-15T10:00:00.000Z",
                        .request = {.p_offer_code = "VTO-ABCD2345",
                                    .p_total_minor = 1500,
                                    .p_eligible_minor = 1200,
                                    .p_free_item_minor = 300,
                                    .p_cashier_confirmed = true,
                                    .p_items = {{"p-1", 2, 750}}}};
}

BackendResult<OfferResult> answer(Json json) {
    return OfferResult{std::move(json)};
}

TEST(ReplayAttempt, AnAlreadyRecordedConfirmationIsReturnedWithoutASecondConfirm) {
    ScriptedOfferBackend backend;
    backend.answers.push_back(answer({{"status", "confirmed"}, {"saving_minor", 300}}));
    const auto result = QCoro::waitFor(replayAttempt(backend, kRegister, attempt()));
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(result->json.at("status"), "confirmed");
    ASSERT_EQ(backend.calls.size(), 1u);
    EXPECT_EQ(backend.calls[0].procedure, OfferProcedure::GetResult);
    EXPECT_EQ(backend.calls[0].parameters,
              Json({{"p_idempotency_key", "0b7f3c52-2f0e-4d8e-9a55-0d5f3f6c1e21"}}));
}

TEST(ReplayAttempt, NothingRecordedConfirmsWithTheSavedRequestUnderTheAttemptId) {
    ScriptedOfferBackend backend;
    backend.answers.push_back(answer(nullptr));
    backend.answers.push_back(answer({{"status", "confirmed"}}));
    const auto result = QCoro::waitFor(replayAttempt(backend, kRegister, attempt()));
    ASSERT_TRUE(result.has_value()) << result.error().message;
    EXPECT_EQ(result->json, Json({{"status", "confirmed"}}));
    ASSERT_EQ(backend.calls.size(), 2u);
    EXPECT_EQ(backend.calls[1].procedure, OfferProcedure::Confirm);
    const Json& sent = backend.calls[1].parameters;
    EXPECT_EQ(sent.dump(),
              R"({"p_offer_code":"VTO-ABCD2345","p_total_minor":1500,"p_eligible_minor":1200,)"
              R"("p_free_item_minor":300,"p_cashier_confirmed":true,)"
              R"("p_items":[{"product_id":"p-1","quantity":2,"unit_price_minor":750}],)"
              R"("p_idempotency_key":"0b7f3c52-2f0e-4d8e-9a55-0d5f3f6c1e21"})");
}

TEST(ReplayAttempt, AStoredAttemptIsReplayedExactlyAsStored) {
    ScriptedOfferBackend backend;
    backend.answers.push_back(answer(nullptr));
    backend.answers.push_back(answer({{"status", "confirmed"}}));
    Json stored = attempt();
    stored["request"]["p_items"] = Json::array({"kept as stored"});
    ASSERT_TRUE(QCoro::waitFor(replayAttempt(backend, kRegister, stored)).has_value());
    ASSERT_EQ(backend.calls.size(), 2u);
    EXPECT_EQ(backend.calls[1].parameters.at("p_items"), Json::array({"kept as stored"}));
}

TEST(ReplayAttempt, AFailedLookupSendsNothingFurther) {
    ScriptedOfferBackend backend;
    backend.answers.push_back(std::unexpected(backend::transportFailure("timed out")));
    const auto result = QCoro::waitFor(replayAttempt(backend, kRegister, attempt()));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "timed out");
    EXPECT_EQ(backend.calls.size(), 1u);
}

TEST(ReplayAttempt, AFailedConfirmationIsTheResult) {
    ScriptedOfferBackend backend;
    backend.answers.push_back(answer(nullptr));
    backend.answers.push_back(std::unexpected(backend::checkFailure("OFFER_EXPIRED")));
    const auto result = QCoro::waitFor(replayAttempt(backend, kRegister, attempt()));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, "OFFER_EXPIRED");
}

// What the look-up's answer makes replay do: an object is the result, null
// and the empty list confirm, any other shape fails and confirms nothing.
struct LookupCase {
    const char* name;
    Json lookup;
    enum { ResultAsIs, Confirms, Fails } outcome;
};

void PrintTo(const LookupCase& c, std::ostream* out) {
    *out << c.name;
}

class LookupAnswers : public ::testing::TestWithParam<LookupCase> {};

TEST_P(LookupAnswers, DecideWhetherTheConfirmationIsSent) {
    const LookupCase& c = GetParam();
    ScriptedOfferBackend backend;
    backend.answers.push_back(answer(c.lookup));
    backend.answers.push_back(answer({{"status", "confirmed"}}));
    const auto result = QCoro::waitFor(replayAttempt(backend, kRegister, attempt()));
    switch (c.outcome) {
    case LookupCase::ResultAsIs:
        ASSERT_TRUE(result.has_value()) << result.error().message;
        EXPECT_EQ(result->json, c.lookup);
        EXPECT_EQ(backend.calls.size(), 1u);
        break;
    case LookupCase::Confirms:
        ASSERT_TRUE(result.has_value()) << result.error().message;
        EXPECT_EQ(result->json, Json({{"status", "confirmed"}}));
        ASSERT_EQ(backend.calls.size(), 2u);
        EXPECT_EQ(backend.calls[1].procedure, OfferProcedure::Confirm);
        break;
    case LookupCase::Fails:
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().code, "") << "an unknown outcome keeps the attempt";
        EXPECT_EQ(result.error().message, backend::kUnreadableRecordedResult);
        EXPECT_EQ(backend.calls.size(), 1u);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, LookupAnswers,
    ::testing::Values(
        LookupCase{"Object", Json::object({{"status", "reversed"}}), LookupCase::ResultAsIs},
        LookupCase{"Null", nullptr, LookupCase::Confirms},
        LookupCase{"EmptyList", Json::array(), LookupCase::Confirms},
        LookupCase{"ListOfOneResult", Json::array({Json::object({{"status", "confirmed"}})}),
                   LookupCase::Fails},
        LookupCase{"Text", "confirmed", LookupCase::Fails},
        LookupCase{"Number", 0, LookupCase::Fails}, LookupCase{"True", true, LookupCase::Fails}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ReplayAttempt, AnotherRegistersOrMerchantsAttemptIsUnavailableWithoutACall) {
    for (const char* member : {"merchantId", "deviceId"}) {
        ScriptedOfferBackend backend;
        Json stored = attempt();
        stored[member] = "someone-else";
        const auto result = QCoro::waitFor(replayAttempt(backend, kRegister, stored));
        ASSERT_FALSE(result.has_value()) << member;
        EXPECT_EQ(result.error().message, "OFFER_UNAVAILABLE") << member;
        EXPECT_TRUE(backend.calls.empty()) << member;
    }
}

} // namespace
} // namespace revodivi::state
