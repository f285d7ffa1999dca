#pragma once

#include "server/admin/database.h"
#include "server/admin/failure.h"

#include <expected>
#include <string>
#include <string_view>

namespace revodivi::admin {

/// A merchant as the verbs need it.
struct Merchant {
    std::string id;
    std::string name;
    std::string currency;
    int minorDigits = 2;

    /// An amount of this merchant's currency, "12.50 USD".
    [[nodiscard]] std::string money(long long minor) const;
};

/// The merchant `reference` names: its id, or its name (any case) when no
/// other merchant has that name. Unknown and ambiguous names are refused.
[[nodiscard]] std::expected<Merchant, Failure> findMerchant(Database& db,
                                                            std::string_view reference);

} // namespace revodivi::admin
