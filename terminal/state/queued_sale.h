#pragma once

#include "terminal/domain/product.h"
#include "terminal/domain/uuid.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace revodivi::state {

using Json = nlohmann::ordered_json;

/// One basket line as the sale carries it; member names as on the wire.
struct SaleLineItem {
    /// Null for a manual item.
    std::optional<std::string> product_id;
    std::optional<std::string> barcode;
    std::string name;
    std::int64_t quantity = 0;
    std::int64_t unit_price_minor = 0;
};

/// A sale as queued, stored and sent. Members in this order; the optional
/// ones take no place while absent.
struct QueuedSale {
    std::string id;
    std::string idempotencyKey;
    std::string customerCodeOrPhone;
    std::int64_t totalMinor = 0;
    std::string currency;
    std::vector<SaleLineItem> lineItems;
    std::string occurredAt;
    std::int64_t createdAt = 0;
    std::string status = "pending";
    /// Left out, also when empty, for a customer taken offline without
    /// verification.
    std::optional<std::string> customerId;
    std::int64_t discountMinor = 0;
    std::optional<std::string> redemptionId;
    /// Stamped when queued.
    std::optional<std::string> merchantId;
    std::optional<std::string> deviceId;
    std::optional<std::string> reviewReason;
};

void to_json(Json& json, const SaleLineItem& item);
/// Until checkout fills them, `discountMinor` and `redemptionId` are written
/// too (0 and null), so the stored record always has them.
void to_json(Json& json, const QueuedSale& sale);

inline constexpr auto kInvalidBasket = "Invalid basket currency or amount";
inline constexpr auto kInvalidSaleTotal = "Invalid sale total";

/// A new pending sale for `lines`, with fresh ids, or one of the two texts.
[[nodiscard]] std::expected<QueuedSale, std::string>
buildSaleRecord(const std::vector<domain::BasketLine>& lines, std::string_view customerCode,
                std::string_view currency, std::chrono::sys_time<std::chrono::milliseconds> now,
                domain::UuidSource& uuids);

/// ISO 8601 UTC with milliseconds and "Z", e.g. 2025-01-31T09:05:07.123Z.
[[nodiscard]] std::string formatUtcMillis(std::chrono::sys_time<std::chrono::milliseconds> instant);

} // namespace revodivi::state
