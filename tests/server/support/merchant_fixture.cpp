#include "merchant_fixture.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QUuid>

namespace revodivi::gateway::test {

nlohmann::ordered_json Register::args(nlohmann::ordered_json more) const {
    nlohmann::ordered_json all = {{"p_device_id", deviceId}, {"p_device_token", deviceToken}};
    for (auto& [key, value] : more.items()) {
        all[key] = value;
    }
    return all;
}

std::string newKey() {
    return "revodivi-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

MerchantFixture::MerchantFixture(Database& database, HttpClient& client,
                                 const std::string& currencyCode)
    : currency(currencyCode)
    , m_database(database)
    , m_client(client) {
    merchantId = m_database.scalar(
        "INSERT INTO revodivi.merchants (name, currency) VALUES ('Test merchant', $1) RETURNING id",
        {currencyCode});
    setRule("1");
    setRedemption(100, 100, 100, 5000);
}

std::string MerchantFixture::pairCode(const std::string& label, const std::string& validFor) {
    return m_database.scalar("SELECT revodivi.create_pair_code($1, $2, $3::interval)",
                             {merchantId, label, validFor});
}

Register MerchantFixture::pairRegister(const std::string& label) {
    const auto answer = m_client.rpc("pair_universal_pos_device",
                                     {{"p_pair_code", pairCode(label)}, {"p_platform", "macos"}});
    Register reg;
    if (!answer || answer->status != 200) {
        ADD_FAILURE() << "pairing failed: " << (answer ? answer->body : answer.error());
        return reg;
    }
    const auto json = answer->json();
    reg.deviceId = json.value("device_id", "");
    reg.deviceToken = json.value("device_token", "");
    reg.merchantId = json.value("merchant_id", "");
    return reg;
}

std::string MerchantFixture::addProduct(const std::string& barcode, const std::string& name,
                                        const std::string& nameAr, long long priceMinor) {
    return m_database.scalar("INSERT INTO revodivi.products (merchant_id, barcode, name, name_ar, "
                             "price_minor) VALUES ($1, $2, $3, $4, $5) RETURNING id",
                             {merchantId, barcode, name, nameAr, std::to_string(priceMinor)});
}

Customer MerchantFixture::addCustomer(const std::string& name, long long balance,
                                      const std::optional<std::string>& phone) {
    Customer customer;
    const auto row = m_database.query(
        "INSERT INTO revodivi.customers (member_code, name, phone_e164, phone_verified) "
        "VALUES ('VT-' || upper(substr(md5(gen_random_uuid()::text), 1, 6)), $1, nullif($2, ''), "
        "true) "
        "RETURNING id, member_code",
        {name, phone.value_or("")});
    if (row.empty()) {
        return customer;
    }
    customer.id = row[0][0];
    customer.code = row[0][1];
    customer.phone = phone.value_or("");
    m_database.query(
        "INSERT INTO revodivi.wallets (customer_id, merchant_id, balance) VALUES ($1, $2, $3)",
        {customer.id, merchantId, std::to_string(balance)});
    return customer;
}

void MerchantFixture::setRule(const std::string& pointsPerUnit, long long minSpend,
                              long long maxPoints,
                              const std::optional<std::string>& bonusMultiplier,
                              int bonusStartOffsetDays, int bonusEndOffsetDays) {
    m_database.query(
        "INSERT INTO revodivi.loyalty_rules (merchant_id, enabled, points_per_currency_unit, "
        "min_spend_minor, max_points_per_transaction, bonus_enabled, bonus_multiplier, "
        "bonus_start_date, bonus_end_date) "
        "VALUES ($1, true, $2::numeric, $3, $4, $5::boolean, coalesce(nullif($6, '')::numeric, 1), "
        "  CASE WHEN $5::boolean THEN (now() AT TIME ZONE 'UTC')::date + $7::integer END, "
        "  CASE WHEN $5::boolean THEN (now() AT TIME ZONE 'UTC')::date + $8::integer END) "
        "ON CONFLICT (merchant_id) DO UPDATE SET enabled = true, "
        "  points_per_currency_unit = EXCLUDED.points_per_currency_unit, "
        "  min_spend_minor = EXCLUDED.min_spend_minor, "
        "  max_points_per_transaction = EXCLUDED.max_points_per_transaction, "
        "  bonus_enabled = EXCLUDED.bonus_enabled, bonus_multiplier = EXCLUDED.bonus_multiplier, "
        "  bonus_start_date = EXCLUDED.bonus_start_date, bonus_end_date = EXCLUDED.bonus_end_date",
        {merchantId, pointsPerUnit, std::to_string(minSpend), std::to_string(maxPoints),
         bonusMultiplier ? "true" : "false", bonusMultiplier.value_or(""),
         std::to_string(bonusStartOffsetDays), std::to_string(bonusEndOffsetDays)});
}

void MerchantFixture::setRedemption(long long points, long long value, long long minMinor,
                                    long long maxMinor, int shareBps, long long dailyLimit,
                                    bool enabled) {
    m_database.query(
        "INSERT INTO revodivi.redemption_settings (merchant_id, enabled, redemption_points, "
        "redemption_value_minor, min_redeem_minor, max_redeem_minor, max_transaction_share_bps, "
        "daily_limit_minor) VALUES ($1, $2, $3, $4, $5, $6, $7, $8) "
        "ON CONFLICT (merchant_id) DO UPDATE SET enabled = EXCLUDED.enabled, "
        "  redemption_points = EXCLUDED.redemption_points, "
        "  redemption_value_minor = EXCLUDED.redemption_value_minor, "
        "  min_redeem_minor = EXCLUDED.min_redeem_minor, max_redeem_minor = "
        "EXCLUDED.max_redeem_minor, "
        "  max_transaction_share_bps = EXCLUDED.max_transaction_share_bps, "
        "  daily_limit_minor = EXCLUDED.daily_limit_minor",
        {merchantId, enabled ? "true" : "false", std::to_string(points), std::to_string(value),
         std::to_string(minMinor), std::to_string(maxMinor), std::to_string(shareBps),
         std::to_string(dailyLimit)});
}

std::string MerchantFixture::reserve(const Customer& customer, long long valueMinor,
                                     long long points, const std::string& expiresIn) {
    return m_database.scalar(
        "INSERT INTO revodivi.reserved_rewards (merchant_id, customer_id, currency, value_minor, "
        "points, expires_at) VALUES ($1, $2, $3, $4, $5, now() + $6::interval) RETURNING id",
        {merchantId, customer.id, currency, std::to_string(valueMinor), std::to_string(points),
         expiresIn});
}

long long MerchantFixture::balance(const Customer& customer) {
    return std::stoll(m_database.scalar(
        "SELECT balance FROM revodivi.wallets WHERE customer_id = $1 AND merchant_id = $2",
        {customer.id, merchantId}));
}

nlohmann::ordered_json makeSale(const Register& reg, const std::string& key,
                                const std::string& customerCode,
                                const std::optional<std::string>& customerId, long long totalMinor,
                                long long discountMinor,
                                const std::optional<std::string>& redemptionId,
                                const std::string& currency) {
    nlohmann::ordered_json sale = {
        {"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
        {"idempotencyKey", key},
        {"customerCodeOrPhone", customerCode},
        {"totalMinor", totalMinor},
        {"currency", currency},
        {"lineItems", nlohmann::ordered_json::array({{{"product_id", nullptr},
                                                      {"barcode", nullptr},
                                                      {"name", "Sale"},
                                                      {"quantity", 1},
                                                      {"unit_price_minor", totalMinor}}})},
        {"occurredAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString()},
        {"createdAt", QDateTime::currentMSecsSinceEpoch()},
        {"status", "pending"}};
    if (customerId) {
        sale["customerId"] = *customerId;
    }
    sale["discountMinor"] = discountMinor;
    sale["redemptionId"] =
        redemptionId ? nlohmann::ordered_json(*redemptionId) : nlohmann::ordered_json(nullptr);
    sale["merchantId"] = reg.merchantId;
    sale["deviceId"] = reg.deviceId;
    return sale;
}

} // namespace revodivi::gateway::test
