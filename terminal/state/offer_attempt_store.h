#pragma once

#include "terminal/state/host_bridge.h"
#include "terminal/state/offer_attempt.h"
#include "terminal/state/sale_queue.h"
#include "terminal/state/serial_chain.h"

#include <QCoroTask>

#include <functional>
#include <string>

namespace revodivi::state {

inline constexpr auto kOfferStorageRequired = "Native storage required";
inline constexpr auto kInvalidOfferRecoveryData = "Invalid offer recovery data";
inline constexpr auto kResolveSavedOffersFirst = "Resolve saved offers first";

/// The saved offer confirmation attempts in the host's encrypted store.
/// Nothing is kept in memory: every operation reads the stored document
/// afresh. Updates are read-modify-write cycles on the store's own chain, so
/// an add and a remove never overwrite each other; loads are not chained.
class OfferAttemptStore {
public:
    using Change = std::function<AttemptsDocument(AttemptsDocument)>;

    /// A null bridge: running without the host, where nothing can be read
    /// or written.
    explicit OfferAttemptStore(HostBridge* bridge)
        : m_bridge(bridge) {}

    /// The stored attempts; one invalid attempt rejects the whole document.
    [[nodiscard]] QCoro::Task<StoreResult<AttemptsDocument>> loadAttempts();
    /// Writes `change`'s result; refuses, writing nothing, to leave more than
    /// 100 attempts.
    [[nodiscard]] QCoro::Task<StoreResult<void>> updateAttempts(Change change);
    /// Appends the attempt unless its id is saved already (the document is
    /// then written back unchanged).
    [[nodiscard]] QCoro::Task<StoreResult<void>> addAttempt(OfferAttempt attempt);
    /// Drops every attempt with the id; writes even when none matched.
    [[nodiscard]] QCoro::Task<StoreResult<void>> removeAttempt(std::string id);

private:
    HostBridge* m_bridge;
    SerialChain m_updates;
};

} // namespace revodivi::state
