#pragma once

#include "terminal/backend/sale_records.h"
#include "terminal/domain/customer.h"
#include "terminal/domain/json_number.h"
#include "terminal/domain/redemption.h"
#include "terminal/ui/controller/register_state.h"
#include "terminal/ui/text/text_key.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace revodivi::ui {

/// Everything the sale on screen adds up to, derived afresh from the
/// register's fields whenever they change.
struct SaleFigures {
    /// The basket's sum in minor units, unchecked.
    domain::JsonNumber total = 0;
    /// The points discount in minor units; NaN when it cannot be read.
    domain::JsonNumber discount = 0;
    domain::RedemptionQuote quote;
    /// The text the redemption check's error is shown with, if any.
    std::optional<TextKey> redemptionError;
    /// The discount may not be used as it stands.
    bool discountBlocked = false;
    /// The store currency is unknown, or the rule or a line is in another one.
    bool currencyMismatch = false;
    /// The points this sale is expected to earn.
    std::int64_t award = 0;
    /// The total after the discount (before it, while the discount is
    /// blocked), never below zero.
    domain::JsonNumber shownTotal = 0;

    /// A total the backend can record: whole minor units above 0, at most
    /// 99999999.
    [[nodiscard]] bool totalValid() const;
    [[nodiscard]] bool discountAboveZero() const { return discount > 0; }
};

[[nodiscard]] SaleFigures saleFigures(const RegisterState& state,
                                      std::chrono::system_clock::time_point now);

/// The text a refused points discount is shown with.
[[nodiscard]] std::optional<TextKey>
redemptionErrorText(std::optional<domain::RedemptionError> error);

/// The text a saved sale's review reason is shown with; every reason not
/// known here reads as an unconfirmed redemption.
[[nodiscard]] TextKey reviewReasonText(std::optional<std::string_view> reviewReason);

/// "120 points awarded to Rania B. (•••• 4821)." with the points in ASCII
/// digits in both languages.
[[nodiscard]] QString pointsAwardedText(Locale locale, std::int64_t points,
                                        const domain::Customer& customer);

/// What the cashier is told about a sale the backend recorded: reversed,
/// points redeemed, the points awarded to the customer, or none earned.
[[nodiscard]] QString recordedSaleText(Locale locale, const backend::SaleResult& result,
                                       const std::optional<domain::Customer>& customer);

/// The customer made for a code noted without a backend look-up: no id, so
/// never verified, redeeming or refreshed.
[[nodiscard]] domain::Customer provisionalCustomer(const QString& name, std::string code,
                                                   std::string currency);

} // namespace revodivi::ui
