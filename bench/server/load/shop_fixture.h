#pragma once

#include "event_loop.h"
#include "shop_plan.h"

#include <libpq-fe.h>
#include <netinet/in.h>

#include <expected>
#include <string>
#include <vector>

namespace revodivi::bench {

/// The outcome of one check of the database against the ledger.
struct CheckResult {
    std::string name;
    std::vector<std::string> problems;
    std::size_t checked = 0;
};

/// Makes the shop as its superuser and checks the database against what
/// the registers were told.
class ShopFixture {
public:
    static constexpr int kMerchants = 20;
    static constexpr int kCustomersPerMerchant = 50;
    static constexpr int kProductsPerMerchant = 40;
    static constexpr std::int64_t kStartingBalance = 1000000;

    /// Merchants, rules, catalogues, customers with their wallets, one
    /// offer per register and a pair code per register, in one transaction;
    /// then every register paired through the gateway.
    static std::expected<ShopPlan, std::string> create(PGconn* superuser, int registers,
                                                       EventLoop& loop, sockaddr_in gateway,
                                                       const std::string& anonKey);

    /// Every sale of the ledger recorded exactly once with the rule's
    /// points, nothing recorded that no register sold, every wallet equal to
    /// its start plus awards less redemptions of the sales not reversed, and
    /// every offer confirmation recorded once.
    static std::vector<CheckResult> check(PGconn* superuser, const ShopPlan& plan,
                                          const Ledger& ledger);
};

} // namespace revodivi::bench
