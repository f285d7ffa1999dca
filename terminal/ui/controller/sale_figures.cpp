#include "terminal/ui/controller/sale_figures.h"

#include "terminal/domain/basket.h"
#include "terminal/domain/currency.h"
#include "terminal/domain/money_parse.h"
#include "terminal/domain/points.h"
#include "terminal/ui/text/locale_format.h"
#include "terminal/ui/text/register_texts.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace revodivi::ui {

namespace {

constexpr std::int64_t kMaxSaleTotalMinor = 99999999;
constexpr domain::JsonNumber kUnreadable = std::numeric_limits<domain::JsonNumber>::quiet_NaN();

domain::JsonNumber readDiscount(const RegisterState& state) {
    if (state.useReserved) {
        const auto& reservation = state.customer ? state.customer->pendingRedemption : std::nullopt;
        return reservation ? reservation->dollar_value : 0;
    }
    // An empty field is no discount, also while no currency is known: the
    // cashier is not told to fix a discount nobody typed.
    if (state.discountInput.empty())
        return 0;
    if (!state.currency || !domain::isSupportedCurrency(*state.currency))
        return kUnreadable;
    const std::optional<std::int64_t> minor =
        domain::parseMoney(state.discountInput, *state.currency);
    return minor ? static_cast<domain::JsonNumber>(*minor) : kUnreadable;
}

bool discountBlocked(const RegisterState& state, const SaleFigures& figures) {
    if (figures.quote.error)
        return true;
    const domain::JsonNumber discount = figures.discount;
    if (!domain::isSafeInteger(discount) || discount < 0 || discount > figures.total)
        return true;
    if (discount == 0)
        return false;
    const domain::Customer* customer = state.customer ? &*state.customer : nullptr;
    return !state.online || !state.currency || customer == nullptr ||
           customer->currency != *state.currency || customer->id.empty() ||
           (state.useReserved && customer->pendingRedemption &&
            customer->pendingRedemption->currency != *state.currency);
}

bool currencyMismatch(const RegisterState& state) {
    if (!state.currency || state.rule.currency != *state.currency)
        return true;
    return std::ranges::any_of(state.basket, [&](const domain::BasketLine& line) {
        return line.product.currency != *state.currency;
    });
}

} // namespace

bool SaleFigures::totalValid() const {
    return domain::isSafeInteger(total) && total > 0 && total <= kMaxSaleTotalMinor;
}

SaleFigures saleFigures(const RegisterState& state, std::chrono::system_clock::time_point now) {
    SaleFigures figures;
    figures.total = domain::basketTotal(state.basket);
    figures.discount = readDiscount(state);
    figures.quote = domain::quoteRedemption(state.customer, figures.total, figures.discount,
                                            state.useReserved, now);
    figures.redemptionError = redemptionErrorText(figures.quote.error);
    figures.discountBlocked = discountBlocked(state, figures);
    figures.currencyMismatch = currencyMismatch(state);
    figures.award = domain::computeAwardPoints(
        figures.total, state.rule, now, figures.discountBlocked ? kUnreadable : figures.discount);
    const domain::JsonNumber taken = figures.discountBlocked ? 0 : figures.discount;
    figures.shownTotal = std::max<domain::JsonNumber>(0, figures.total - taken);
    return figures;
}

std::optional<TextKey> redemptionErrorText(std::optional<domain::RedemptionError> error) {
    if (!error)
        return std::nullopt;
    switch (*error) {
    case domain::RedemptionError::outsideLimits:
        return TextKey::discountLimitError;
    case domain::RedemptionError::exceedsTotal:
        return TextKey::discountTotalError;
    case domain::RedemptionError::insufficientBalance:
        return TextKey::discountBalanceError;
    case domain::RedemptionError::reservationUnavailable:
        return TextKey::discountRefreshError;
    case domain::RedemptionError::invalid:
        break;
    }
    return TextKey::discountInvalidError;
}

TextKey reviewReasonText(std::optional<std::string_view> reviewReason) {
    const std::string_view reason = reviewReason.value_or("");
    if (reason == "redemption_limit")
        return TextKey::discountLimitError;
    if (reason == "redemption_daily_limit")
        return TextKey::discountDailyError;
    if (reason == "redemption_balance")
        return TextKey::discountBalanceError;
    if (reason == "redemption_refresh")
        return TextKey::discountRefreshError;
    if (reason == "redemption_disabled")
        return TextKey::discountDisabledError;
    return TextKey::discountUnconfirmed;
}

QString pointsAwardedText(Locale locale, std::int64_t points, const domain::Customer& customer) {
    QString who = QString::fromStdString(customer.name);
    if (!customer.maskedPhone.empty())
        who += QStringLiteral(" (") + QString::fromStdString(customer.maskedPhone) +
               QStringLiteral(")");
    const QString number = asciiNumber(points);
    if (locale == Locale::Ar)
        return QStringLiteral("تمت إضافة ") + number + QStringLiteral(" نقطة إلى ") + who +
               QStringLiteral(".");
    return number + QStringLiteral(" points awarded to ") + who + QStringLiteral(".");
}

QString recordedSaleText(Locale locale, const backend::SaleResult& result,
                         const std::optional<domain::Customer>& customer) {
    if (result.status == "reversed")
        return text(locale, TextKey::reversed);
    if (result.redeemed_points != 0)
        return text(locale, TextKey::redemptionComplete);
    if (result.status == "processed" && customer)
        return pointsAwardedText(locale, static_cast<std::int64_t>(result.points), *customer);
    return text(locale, TextKey::saleNoPoints);
}

domain::Customer provisionalCustomer(const QString& name, std::string code, std::string currency) {
    return domain::Customer{.id = {},
                            .code = std::move(code),
                            .name = name.toStdString(),
                            .maskedPhone = {},
                            .balance = 0,
                            .currency = std::move(currency),
                            .redemptionPoints = 0,
                            .redemptionValue = 0,
                            .minRedeem = 1,
                            .maxRedeem = 50,
                            .pendingRedemption = std::nullopt};
}

} // namespace revodivi::ui
