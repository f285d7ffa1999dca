#pragma once

#include "terminal/backend/backend_result.h"
#include "terminal/domain/bootstrap_data.h"

namespace revodivi::backend {

inline constexpr auto kMerchantNotVerified = "Revodivi merchant connection could not be verified";
inline constexpr auto kCurrencyNeedsRefresh =
    "Revodivi currency configuration requires an online refresh";

/// Checks the bootstrap answer against the paired merchant and the currency
/// rules, in that order, and maps it to the register's catalogue and rule.
[[nodiscard]] BackendResult<domain::BootstrapData>
mapBootstrap(const Json& answer, const std::string& pairedMerchantId);

/// The answer's loose JSON forms, as the backend may send them.
namespace loose {
/// JSON truthiness: false, null, 0, NaN and "" are false; everything else true.
[[nodiscard]] bool isTruthy(const Json* value);
/// A number as it is, a text holding a decimal number as that number, NaN otherwise.
[[nodiscard]] domain::JsonNumber asNumber(const Json& value);
/// A text as it is, a number or boolean in its JSON form, empty when absent or null.
[[nodiscard]] std::string asText(const Json* value);
} // namespace loose

} // namespace revodivi::backend
