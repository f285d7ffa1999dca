#pragma once

#include "terminal/domain/json_fields.h"
#include "terminal/domain/json_number.h"

#include <optional>
#include <string>

namespace revodivi::domain {

/// A points reward the customer reserved in the customer app. Member names as
/// on the wire.
struct PendingRedemption {
    std::string id;
    std::string currency;
    /// The reserved discount in minor units of `currency`.
    JsonNumber dollar_value = 0;
    /// The points the reservation takes.
    JsonNumber points = 0;
    /// ISO 8601 timestamp.
    std::string expires_at;

    friend bool operator==(const PendingRedemption&, const PendingRedemption&) = default;
};

/// The customer as the search returns it; JSON member order as declared.
struct Customer {
    /// Empty for a customer noted offline, whose identity is not confirmed.
    std::string id;
    std::string code;
    std::string name;
    std::string maskedPhone;
    JsonNumber balance = 0;
    std::string currency;
    /// redemptionPoints points are worth redemptionValue minor units.
    JsonNumber redemptionPoints = 0;
    JsonNumber redemptionValue = 0;
    /// Per-sale limits of a points discount, in major units.
    JsonNumber minRedeem = 0;
    JsonNumber maxRedeem = 0;
    std::optional<PendingRedemption> pendingRedemption;

    friend bool operator==(const Customer&, const Customer&) = default;
};

void to_json(Json& json, const PendingRedemption& redemption);
void from_json(const Json& json, PendingRedemption& redemption);

/// `pendingRedemption` is written as null when there is none.
void to_json(Json& json, const Customer& customer);
void from_json(const Json& json, Customer& customer);

} // namespace revodivi::domain
