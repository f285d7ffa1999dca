#include "terminal/state/saved_sale.h"

#include "terminal/domain/json_fields.h"

#include <cmath>

namespace revodivi::state {

namespace {

domain::JsonNumber amountOrZero(const Json& stored, std::string_view name) {
    const domain::JsonNumber value = domain::readNumber(stored, name);
    return std::isnan(value) ? 0 : value;
}

} // namespace

SavedSale readSavedSale(const Json& stored) {
    return SavedSale{.id = domain::readText(stored, "id"),
                     .idempotencyKey = domain::readText(stored, "idempotencyKey"),
                     .currency = domain::readText(stored, "currency"),
                     .totalMinor = amountOrZero(stored, "totalMinor"),
                     .discountMinor = amountOrZero(stored, "discountMinor"),
                     .needsReview = domain::readText(stored, "status") == "needs_review",
                     .reviewReason = domain::readOptionalText(stored, "reviewReason"),
                     .stored = stored};
}

std::vector<SavedSale> readSavedSales(const QueueDocument& queue) {
    std::vector<SavedSale> sales;
    sales.reserve(queue.size());
    for (const Json& stored : queue)
        sales.push_back(readSavedSale(stored));
    return sales;
}

} // namespace revodivi::state
