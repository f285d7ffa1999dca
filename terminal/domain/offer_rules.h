#pragma once

#include "terminal/domain/offer_details.h"

#include <optional>
#include <string>
#include <string_view>

namespace revodivi::domain {

/// An offer text written as an English and an Arabic version in one field
/// ("English | Arabic", or the two on separate lines): the Arabic part for a
/// locale beginning with "ar", else the English part. Any other text comes
/// back whole; none or empty gives the empty text.
[[nodiscard]] std::string pickLocalizedText(std::optional<std::string_view> text,
                                            std::string_view locale);

/// True when the offer's customer has an id and either no customer is selected
/// (none) or the selected customer has that id. A customer noted offline
/// (empty id) never matches.
[[nodiscard]] bool offerCustomerMatches(const std::optional<OfferCustomer>& offerCustomer,
                                        std::optional<std::string_view> selectedCustomerId);

} // namespace revodivi::domain
