#include "terminal/state/offer_attempt_store.h"

#include "terminal/state/stored_json.h"

#include <algorithm>
#include <iterator>

namespace revodivi::state {

namespace {

bool hasId(const Json& attempt, const std::string& id) {
    const Json* member = memberOf(attempt, "id");
    return member != nullptr && member->is_string() && member->get_ref<const std::string&>() == id;
}

} // namespace

QCoro::Task<StoreResult<AttemptsDocument>> OfferAttemptStore::loadAttempts() {
    if (m_bridge == nullptr)
        co_return std::unexpected(std::string(kOfferStorageRequired));
    const HostAnswer answer = co_await m_bridge->invoke("load_offer_attempts", Json::object());
    if (!answer)
        co_return std::unexpected(answer.error());
    StoredJson parsed = parseStoredJson(*answer, kInvalidOfferRecoveryData);
    if (parsed.failure)
        co_return std::unexpected(*parsed.failure);
    if (!isValidAttemptsDocument(parsed.value))
        co_return std::unexpected(std::string(kInvalidOfferRecoveryData));
    co_return AttemptsDocument(std::make_move_iterator(parsed.value.begin()),
                               std::make_move_iterator(parsed.value.end()));
}

QCoro::Task<StoreResult<void>> OfferAttemptStore::updateAttempts(Change change) {
    return m_updates.enqueue<StoreResult<void>>(
        [this, change = std::move(change)]() -> QCoro::Task<StoreResult<void>> {
            auto document = co_await loadAttempts();
            if (!document)
                co_return std::unexpected(document.error());
            const AttemptsDocument next = change(std::move(*document));
            if (next.size() > kMaxOfferAttempts)
                co_return std::unexpected(std::string(kResolveSavedOffersFirst));
            Json arguments = Json::object();
            arguments["queueJson"] = compactJsonText(Json(next));
            const HostAnswer answer =
                co_await m_bridge->invoke("save_offer_attempts", std::move(arguments));
            if (!answer)
                co_return std::unexpected(answer.error());
            co_return StoreResult<void>();
        });
}

QCoro::Task<StoreResult<void>> OfferAttemptStore::addAttempt(OfferAttempt attempt) {
    Json entry = attempt;
    // An attempt the load would refuse would lock every later load and
    // update of the document until someone repaired it by hand.
    if (!isValidOfferAttempt(entry))
        co_return std::unexpected(std::string(kInvalidOfferRecoveryData));
    Change append = [entry = std::move(entry)](AttemptsDocument document) {
        const std::string& id = entry.at("id").get_ref<const std::string&>();
        if (std::ranges::none_of(document, [&](const Json& saved) { return hasId(saved, id); }))
            document.push_back(entry);
        return document;
    };
    co_return co_await updateAttempts(std::move(append));
}

QCoro::Task<StoreResult<void>> OfferAttemptStore::removeAttempt(std::string id) {
    return updateAttempts([id = std::move(id)](AttemptsDocument document) {
        std::erase_if(document, [&](const Json& saved) { return hasId(saved, id); });
        return document;
    });
}

} // namespace revodivi::state
