#pragma once

#include "terminal/domain/json_fields.h"

#include <optional>
#include <string>

namespace revodivi::backend {

using domain::JsonNumber;

/// What the backend recorded for a sale; member names as on the wire.
struct SaleResult {
    /// "processed" when points were awarded, "reversed" once reversed.
    std::string status;
    JsonNumber points = 0;
    JsonNumber redeemed_points = 0;
};

/// One row of the sales history; member names as on the wire.
struct SaleHistoryRow {
    std::string id;
    std::string created_at;
    JsonNumber total_minor = 0;
    std::string currency;
    JsonNumber awarded_points = 0;
    std::optional<JsonNumber> redeemed_points;
    std::optional<std::string> reversed_at;

    friend bool operator==(const SaleHistoryRow&, const SaleHistoryRow&) = default;
};

void from_json(const domain::Json& json, SaleResult& result);

inline constexpr auto kMalformedSaleResult =
    "The backend answered a sale result that could not be read";

/// A sale result as answered: points that are absent or null count as 0; any
/// other value that is not a safe integer makes the answer malformed (none).
[[nodiscard]] std::optional<SaleResult> readSaleResult(const domain::Json& json);
void from_json(const domain::Json& json, SaleHistoryRow& row);

} // namespace revodivi::backend
