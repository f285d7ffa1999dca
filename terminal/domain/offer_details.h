#pragma once

#include "terminal/domain/json_fields.h"
#include "terminal/domain/json_number.h"

#include <optional>
#include <string>

namespace revodivi::domain {

/// The customer an offer belongs to. Member names as on the wire.
struct OfferCustomer {
    std::string id;
    std::string name;
    std::string masked_phone;

    friend bool operator==(const OfferCustomer&, const OfferCustomer&) = default;
};

/// An offer's terms. An absent amount is none; absent texts are empty. An
/// amount that is none, zero or not a number counts as not set.
struct OfferTerms {
    /// "percentage", "fixed" or "bogo".
    std::string kind;
    /// "catalog" or "cashier"; anything else is treated as "cashier".
    std::string validation_mode;
    std::string product_id;
    /// Hundredths of a percent: 1250 is 12.5%.
    std::optional<JsonNumber> percentage_bps;
    std::optional<JsonNumber> amount_minor;
    std::optional<JsonNumber> minimum_spend_minor;
    std::optional<JsonNumber> maximum_discount_minor;
    std::string qualifying_item_label;

    friend bool operator==(const OfferTerms&, const OfferTerms&) = default;
};

/// The offer as the backend's inspection describes it.
struct OfferDetails {
    std::string currency;
    std::optional<OfferCustomer> customer;
    /// Possibly bilingual ("English | Arabic"); see pickLocalizedText.
    std::string title;
    std::string description;
    OfferTerms terms;

    friend bool operator==(const OfferDetails&, const OfferDetails&) = default;
};

void to_json(Json& json, const OfferCustomer& customer);
void from_json(const Json& json, OfferCustomer& customer);
/// Amounts that are none are left out.
void to_json(Json& json, const OfferTerms& terms);
void from_json(const Json& json, OfferTerms& terms);
/// A customer that is none is written as null; missing terms read as empty terms.
void to_json(Json& json, const OfferDetails& details);
void from_json(const Json& json, OfferDetails& details);

} // namespace revodivi::domain
