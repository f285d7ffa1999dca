#include "terminal/state/offer_replay.h"

#include "terminal/state/stored_json.h"

namespace revodivi::state {

namespace {

bool matches(const Json& attempt, const char* member, const std::string& current) {
    const Json* stamp = memberOf(attempt, member);
    return stamp != nullptr && stamp->is_string() &&
           stamp->get_ref<const std::string&>() == current;
}

} // namespace

QCoro::Task<backend::BackendResult<OfferResult>>
ClientOfferBackend::callOfferProcedure(backend::DeviceCredentials credentials,
                                       backend::OfferProcedure procedure, Json parameters) {
    return m_client.callOfferProcedure(std::move(credentials), procedure, std::move(parameters));
}

QCoro::Task<backend::BackendResult<OfferResult>>
replayAttempt(OfferBackend& backend, backend::DeviceCredentials credentials, Json attempt) {
    if (!matches(attempt, "merchantId", credentials.merchantId) ||
        !matches(attempt, "deviceId", credentials.deviceId))
        co_return std::unexpected(backend::checkFailure(kOfferUnavailable));

    const Json* idMember = memberOf(attempt, "id");
    const Json id = idMember != nullptr ? *idMember : Json(nullptr);

    Json lookup = Json::object();
    lookup["p_idempotency_key"] = id;
    auto recorded = co_await backend.callOfferProcedure(
        credentials, backend::OfferProcedure::GetResult, std::move(lookup));
    // Asked first: a confirmation whose answer was lost is read back rather
    // than sent again.
    if (!recorded)
        co_return recorded;
    switch (backend::readRecordedAnswer(recorded->json)) {
    case backend::RecordedAnswer::Recorded:
        co_return recorded;
    case backend::RecordedAnswer::NotRecorded:
        break;
    case backend::RecordedAnswer::Unreadable:
        co_return std::unexpected(backend::checkFailure(backend::kUnreadableRecordedResult));
    }

    Json confirmation = Json::object();
    if (const Json* request = memberOf(attempt, "request"); request != nullptr)
        for (const auto& [name, value] : request->items())
            confirmation[name] = value;
    confirmation["p_idempotency_key"] = id;
    co_return co_await backend.callOfferProcedure(credentials, backend::OfferProcedure::Confirm,
                                                  std::move(confirmation));
}

QCoro::Task<backend::BackendResult<OfferResult>>
replayAttempt(OfferBackend& backend, backend::DeviceCredentials credentials, OfferAttempt attempt) {
    Json stored = attempt;
    co_return co_await replayAttempt(backend, std::move(credentials), std::move(stored));
}

} // namespace revodivi::state
