#include "terminal/state/queued_sale.h"

#include "terminal/domain/currency.h"
#include "terminal/domain/customer_identifier.h"
#include "terminal/domain/json_number.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <cstdio>

namespace revodivi::state {

namespace {

constexpr std::string_view kManualPrefix = "manual-";
constexpr std::int64_t kMaxQuantity = 999;

Json optionalText(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
}

bool isValidLine(const domain::BasketLine& line, std::string_view currency) {
    const auto price = domain::toSafeInteger(line.product.priceMinor);
    const auto quantity = domain::toSafeInteger(line.quantity);
    return line.product.currency == currency && price && *price >= 0 && quantity &&
           *quantity >= 1 && *quantity <= kMaxQuantity;
}

SaleLineItem lineItemOf(const domain::BasketLine& line) {
    const bool manual = line.product.id.starts_with(kManualPrefix);
    return {.product_id = manual ? std::nullopt : std::optional<std::string>(line.product.id),
            .barcode = line.product.barcode,
            .name = line.product.name,
            .quantity = *domain::toSafeInteger(line.quantity),
            .unit_price_minor = *domain::toSafeInteger(line.product.priceMinor)};
}

} // namespace

void to_json(Json& json, const SaleLineItem& item) {
    json = {{"product_id", optionalText(item.product_id)},
            {"barcode", optionalText(item.barcode)},
            {"name", item.name},
            {"quantity", item.quantity},
            {"unit_price_minor", item.unit_price_minor}};
}

void to_json(Json& json, const QueuedSale& sale) {
    json = {{"id", sale.id},
            {"idempotencyKey", sale.idempotencyKey},
            {"customerCodeOrPhone", sale.customerCodeOrPhone},
            {"totalMinor", sale.totalMinor},
            {"currency", sale.currency},
            {"lineItems", sale.lineItems},
            {"occurredAt", sale.occurredAt},
            {"createdAt", sale.createdAt},
            {"status", sale.status}};
    // The backend refuses an empty id; a customer taken offline is named by
    // its code alone.
    if (sale.customerId && !sale.customerId->empty())
        json["customerId"] = *sale.customerId;
    json["discountMinor"] = sale.discountMinor;
    json["redemptionId"] = optionalText(sale.redemptionId);
    if (sale.merchantId)
        json["merchantId"] = *sale.merchantId;
    if (sale.deviceId)
        json["deviceId"] = *sale.deviceId;
    if (sale.reviewReason)
        json["reviewReason"] = *sale.reviewReason;
}

std::string formatUtcMillis(std::chrono::sys_time<std::chrono::milliseconds> instant) {
    using namespace std::chrono;
    const auto day = floor<days>(instant);
    const year_month_day date{day};
    const hh_mm_ss time{instant - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), int(time.hours().count()),
                  int(time.minutes().count()), int(time.seconds().count()),
                  int(time.subseconds().count()));
    return text;
}

std::expected<QueuedSale, std::string>
buildSaleRecord(const std::vector<domain::BasketLine>& lines, std::string_view customerCode,
                std::string_view currency, std::chrono::sys_time<std::chrono::milliseconds> now,
                domain::UuidSource& uuids) {
    if (!domain::isSupportedCurrency(currency) || lines.empty())
        return std::unexpected(kInvalidBasket);
    for (const auto& line : lines)
        if (!isValidLine(line, currency))
            return std::unexpected(kInvalidBasket);

    // Lines are checked safe integers, so the exact total cannot overflow here.
    boost::multiprecision::cpp_int total = 0;
    for (const auto& line : lines)
        total += boost::multiprecision::cpp_int(*domain::toSafeInteger(line.product.priceMinor)) *
                 *domain::toSafeInteger(line.quantity);
    if (total <= 0 || total > domain::kMaxSafeInteger)
        return std::unexpected(kInvalidSaleTotal);

    QueuedSale sale;
    sale.id = domain::newUuidV4(uuids);
    sale.idempotencyKey = "revodivi-" + domain::newUuidV4(uuids);
    sale.customerCodeOrPhone = domain::normalizeMemberCode(customerCode);
    sale.totalMinor = total.convert_to<std::int64_t>();
    sale.currency = std::string(currency);
    for (const auto& line : lines)
        sale.lineItems.push_back(lineItemOf(line));
    sale.occurredAt = formatUtcMillis(now);
    sale.createdAt = now.time_since_epoch().count();
    return sale;
}

} // namespace revodivi::state
