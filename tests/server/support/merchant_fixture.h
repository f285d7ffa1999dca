#pragma once

#include "backend_client.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace revodivi::gateway::test {

struct Register {
    std::string deviceId;
    std::string deviceToken;
    std::string merchantId;

    // The procedure arguments with this register's credentials first.
    [[nodiscard]] nlohmann::ordered_json
    args(nlohmann::ordered_json more = nlohmann::ordered_json::object()) const;
};

struct Customer {
    std::string id;
    std::string code;
    std::string phone;
};

// A merchant of its own for one test: catalogue, customers and registers are
// made on demand, so tests never share balances.
class MerchantFixture {
public:
    MerchantFixture(Database& database, HttpClient& client,
                    const std::string& currencyCode = "USD");

    [[nodiscard]] std::string pairCode(const std::string& label = "Register",
                                       const std::string& validFor = "15 minutes");
    [[nodiscard]] Register pairRegister(const std::string& label = "Register");
    std::string addProduct(const std::string& barcode, const std::string& name,
                           const std::string& nameAr, long long priceMinor);
    Customer addCustomer(const std::string& name, long long balance,
                         const std::optional<std::string>& phone = std::nullopt);
    // Loyalty rule: points per major unit, minimum spend, per-sale maximum,
    // and an optional bonus multiplier with its window in days around today.
    void setRule(const std::string& pointsPerUnit, long long minSpend = 0, long long maxPoints = 0,
                 const std::optional<std::string>& bonusMultiplier = std::nullopt,
                 int bonusStartOffsetDays = 0, int bonusEndOffsetDays = 0);
    void setRedemption(long long points, long long value, long long minMinor, long long maxMinor,
                       int shareBps = 10000, long long dailyLimit = 0, bool enabled = true);
    std::string reserve(const Customer& customer, long long valueMinor, long long points,
                        const std::string& expiresIn = "1 hour");
    [[nodiscard]] long long balance(const Customer& customer);

    std::string merchantId;
    std::string currency;

private:
    Database& m_database;
    HttpClient& m_client;
};

// A sale record as the terminal's queue stores and sends it.
[[nodiscard]] nlohmann::ordered_json
makeSale(const Register& reg, const std::string& key, const std::string& customerCode,
         const std::optional<std::string>& customerId, long long totalMinor,
         long long discountMinor = 0, const std::optional<std::string>& redemptionId = std::nullopt,
         const std::string& currency = "USD");

[[nodiscard]] std::string newKey();

} // namespace revodivi::gateway::test
