#pragma once

#include "terminal/backend/backend_client.h"
#include "terminal/backend/backend_result.h"
#include "terminal/backend/device_credentials.h"
#include "terminal/state/offer_attempt.h"

#include <QCoroTask>

namespace revodivi::state {

/// What the backend recorded for a confirmation; the panel reads it.
using OfferResult = backend::RpcAnswer;

inline constexpr auto kOfferUnavailable = "OFFER_UNAVAILABLE";

/// Who confirms offers: one offer procedure call with the device's
/// identity. A seam so that replay can run against any backend.
class OfferBackend {
public:
    virtual ~OfferBackend() = default;
    /// `parameters` are those after the device id and token, in order.
    [[nodiscard]] virtual QCoro::Task<backend::BackendResult<OfferResult>>
    callOfferProcedure(backend::DeviceCredentials credentials, backend::OfferProcedure procedure,
                       Json parameters) = 0;
};

/// The offer backend over the remote procedures.
class ClientOfferBackend final : public OfferBackend {
public:
    explicit ClientOfferBackend(const backend::BackendClient& client)
        : m_client(client) {}

    QCoro::Task<backend::BackendResult<OfferResult>>
    callOfferProcedure(backend::DeviceCredentials credentials, backend::OfferProcedure procedure,
                       Json parameters) override;

private:
    const backend::BackendClient& m_client;
};

/// Settles a saved attempt exactly once: asks for the recorded result under
/// the attempt's id and confirms only when nothing is recorded (null or an
/// empty list); an answer of any other shape than an object fails without
/// confirming, so the attempt stays saved. Another
/// merchant's or register's attempt fails with "OFFER_UNAVAILABLE" before
/// anything is sent. The attempt is neither added nor removed here.
[[nodiscard]] QCoro::Task<backend::BackendResult<OfferResult>>
replayAttempt(OfferBackend& backend, backend::DeviceCredentials credentials, Json attempt);
[[nodiscard]] QCoro::Task<backend::BackendResult<OfferResult>>
replayAttempt(OfferBackend& backend, backend::DeviceCredentials credentials, OfferAttempt attempt);

} // namespace revodivi::state
