#include "shop_plan.h"

namespace revodivi::bench {

std::int64_t awardPoints(const LoyaltyRule& rule, std::int64_t totalMinor) {
    if (totalMinor < rule.minSpendMinor) {
        return 0;
    }
    const std::int64_t base = totalMinor * rule.pointsPerUnitHalves / 200;
    const std::int64_t boosted = base * rule.bonusMultiplier;
    return rule.maxPoints > 0 && boosted > rule.maxPoints ? rule.maxPoints : boosted;
}

} // namespace revodivi::bench
