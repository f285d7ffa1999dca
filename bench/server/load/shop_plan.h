#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace revodivi::bench {

/// A merchant's loyalty rule as the bench sets it: points per currency unit
/// in halves, a whole bonus multiplier active today, the minimum spend and
/// the cap per sale.
struct LoyaltyRule {
    std::int64_t pointsPerUnitHalves = 2;
    std::int64_t bonusMultiplier = 1;
    std::int64_t minSpendMinor = 0;
    std::int64_t maxPoints = 0;
};

/// The points a sale of `totalMinor` (two minor digits) earns under the
/// rule: truncated at each step, as the rule is written.
[[nodiscard]] std::int64_t awardPoints(const LoyaltyRule& rule, std::int64_t totalMinor);

struct PlanCustomer {
    std::string id;
    std::string code;
    std::string phone;
    std::string name;
};

struct PlanProduct {
    std::string id;
    std::string barcode;
    std::string name;
    std::int64_t priceMinor = 0;
};

struct PlanMerchant {
    std::string id;
    LoyaltyRule rule;
    std::vector<PlanCustomer> customers;
    std::vector<PlanProduct> products;
    /// Points worth one minor unit of discount, rounded up per sale.
    std::int64_t redeemPoints = 100;
    std::int64_t redeemValueMinor = 100;
};

struct PlanRegister {
    std::string deviceId;
    std::string deviceToken;
    int merchant = 0;
    /// An offer for this register's merchant that may be confirmed again
    /// and again (10% off, checked by the cashier).
    std::string offerCode;
    std::int64_t offerPercentBps = 1000;
};

/// The shop the load runs in: 20 merchants with their customers, products
/// and rules, and the paired registers.
struct ShopPlan {
    std::vector<PlanMerchant> merchants;
    std::vector<PlanRegister> registers;
    std::int64_t startingBalance = 0;
};

/// Every sale a register took, by idempotency key, with what the rule says
/// it must have done to the wallet.
struct SaleEntry {
    int merchant = 0;
    int customer = 0;
    std::int64_t totalMinor = 0;
    std::int64_t discountMinor = 0;
    std::int64_t awarded = 0;
    std::int64_t redeemed = 0;
    std::string saleId;
    bool reversed = false;
};

struct Ledger {
    std::map<std::string, SaleEntry> sales;
    std::set<std::string> offerConfirmations;
    /// Checkouts whose answer was lost and that were found or sent again.
    int replayedCheckouts = 0;
    int replaysFoundRecorded = 0;
};

} // namespace revodivi::bench
