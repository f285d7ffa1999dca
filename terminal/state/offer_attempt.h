#pragma once

#include "terminal/domain/offer_request.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace revodivi::state {

using Json = nlohmann::ordered_json;

/// An offer confirmation saved before it is sent, so that a lost answer can
/// be recovered by asking the backend instead of guessing. `id` doubles as
/// the confirmation's idempotency key.
struct OfferAttempt {
    /// The sale currency at confirmation.
    std::string currency;
    /// A UUID version 4; at most 128 characters.
    std::string id;
    std::string merchantId;
    std::string deviceId;
    /// ISO 8601 UTC text with milliseconds.
    std::string createdAt;
    domain::OfferRequest request;

    friend bool operator==(const OfferAttempt&, const OfferAttempt&) = default;
};

/// Members in the order currency, id, merchantId, deviceId, createdAt, request.
void to_json(Json& json, const OfferAttempt& attempt);
/// Throws std::invalid_argument unless the value is a valid attempt whose
/// request items are well formed.
void from_json(const Json& json, OfferAttempt& attempt);

/// The attempts document: saved attempts, oldest first, kept exactly as stored.
using AttemptsDocument = std::vector<Json>;

inline constexpr std::size_t kMaxOfferAttempts = 100;
inline constexpr std::size_t kMaxOfferAttemptIdLength = 128;
inline constexpr std::size_t kMaxOfferRequestItems = 100;

/// True when the stored attempt can be shown and replayed: a supported
/// currency, an id of at most 128 characters, text stamps, and a request
/// with an offer code, a positive safe total, safe eligible and free-item
/// amounts, at most 100 items (not examined) and a cashier confirmation flag.
[[nodiscard]] bool isValidOfferAttempt(const Json& attempt);

/// True for an array of at most 100 valid attempts.
[[nodiscard]] bool isValidAttemptsDocument(const Json& document);

} // namespace revodivi::state
