#pragma once

#include "terminal/domain/loyalty_rule.h"
#include "terminal/domain/product.h"

#include <vector>

namespace revodivi::ui {

/// The catalogue shown in demo mode.
[[nodiscard]] const std::vector<domain::Product>& sampleProducts();
/// The loyalty rule in force in demo mode.
[[nodiscard]] const domain::LoyaltyRule& sampleRule();
/// The rule in force while no catalogue is known: earns nothing.
[[nodiscard]] const domain::LoyaltyRule& emptyRule();

} // namespace revodivi::ui
