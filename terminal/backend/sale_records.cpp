#include "terminal/backend/sale_records.h"

namespace revodivi::backend {

void from_json(const domain::Json& json, SaleResult& result) {
    result.status = domain::readText(json, "status");
    result.points = domain::readOptionalNumber(json, "points").value_or(0);
    result.redeemed_points = domain::readOptionalNumber(json, "redeemed_points").value_or(0);
}

namespace {

/// Whole points: absent or null is 0; a fraction, an out-of-range value or
/// anything that is not a number is no count at all.
std::optional<JsonNumber> pointsMember(const domain::Json& json, std::string_view name) {
    const std::optional<JsonNumber> value = domain::readOptionalNumber(json, name);
    if (!value)
        return 0;
    if (!domain::isSafeInteger(*value))
        return std::nullopt;
    return *value;
}

} // namespace

std::optional<SaleResult> readSaleResult(const domain::Json& json) {
    const std::optional<JsonNumber> points = pointsMember(json, "points");
    const std::optional<JsonNumber> redeemed = pointsMember(json, "redeemed_points");
    if (!json.is_object() || !points || !redeemed)
        return std::nullopt;
    return SaleResult{.status = domain::readText(json, "status"),
                      .points = *points,
                      .redeemed_points = *redeemed};
}

void from_json(const domain::Json& json, SaleHistoryRow& row) {
    row.id = domain::readText(json, "id");
    row.created_at = domain::readText(json, "created_at");
    row.total_minor = domain::readNumber(json, "total_minor");
    row.currency = domain::readText(json, "currency");
    row.awarded_points = domain::readOptionalNumber(json, "awarded_points").value_or(0);
    row.redeemed_points = domain::readOptionalNumber(json, "redeemed_points");
    row.reversed_at = domain::readOptionalText(json, "reversed_at");
}

} // namespace revodivi::backend
