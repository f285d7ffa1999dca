#include "terminal/backend/sale_records.h"

namespace revodivi::backend {

void from_json(const domain::Json& json, SaleResult& result) {
    result.status = domain::readText(json, "status");
    result.points = domain::readOptionalNumber(json, "points").value_or(0);
    result.redeemed_points = domain::readOptionalNumber(json, "redeemed_points").value_or(0);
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
