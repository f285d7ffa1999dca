#include "terminal/backend/bootstrap_mapping.h"

#include "terminal/domain/currency.h"
#include "terminal/domain/json_number.h"
#include "terminal/domain/text.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace revodivi::backend {

using domain::findMember;
using domain::JsonNumber;

namespace {

/// [+-]?(digits[.digits?] | .digits)([eE][+-]?digits)?, read in one pass. A
/// regular expression here recursed once per character and exhausted the
/// stack on a long text of digits.
bool isDecimalText(std::string_view text) {
    std::size_t at = 0;
    const auto sign = [&] {
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
            ++at;
    };
    const auto digits = [&] {
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        return at - start;
    };
    sign();
    const std::size_t whole = digits();
    std::size_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        fraction = digits();
    }
    if (whole == 0 && fraction == 0)
        return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        sign();
        if (digits() == 0)
            return false;
    }
    return at == text.size();
}

} // namespace

namespace loose {

bool isTruthy(const Json* value) {
    if (value == nullptr || value->is_null())
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_number()) {
        const double number = value->get<double>();
        return number != 0 && !std::isnan(number);
    }
    if (value->is_string())
        return !value->get_ref<const std::string&>().empty();
    return true;
}

JsonNumber asNumber(const Json& value) {
    if (value.is_number())
        return value.get<double>();
    if (!value.is_string())
        return std::numeric_limits<double>::quiet_NaN();
    const std::string text(domain::trimWhiteSpace(value.get_ref<const std::string&>()));
    if (!isDecimalText(text))
        return std::numeric_limits<double>::quiet_NaN();
    double number = 0;
    const char* begin = text.data() + (text.front() == '+' ? 1 : 0);
    std::from_chars(begin, text.data() + text.size(), number);
    return number;
}

std::string asText(const Json* value) {
    if (value == nullptr || value->is_null())
        return {};
    if (value->is_string())
        return value->get<std::string>();
    return value->dump();
}

} // namespace loose

namespace {

/// A member "as a number", with `fallback` for absent and null members.
JsonNumber numberOr(const Json& object, std::string_view key, JsonNumber fallback) {
    const Json* member = findMember(object, key);
    if (member == nullptr || member->is_null())
        return fallback;
    return loose::asNumber(*member);
}

bool catalogueMatchesCurrency(const Json& answer, const std::string& currency) {
    const Json* products = findMember(answer, "products");
    if (products == nullptr || !products->is_array())
        return false;
    for (const Json& product : *products) {
        const Json* productCurrency = findMember(product, "currency");
        const Json* price = findMember(product, "price_minor");
        if (productCurrency == nullptr || *productCurrency != currency || price == nullptr ||
            !price->is_number() || !domain::isSafeInteger(price->get<double>()) ||
            price->get<double>() < 0)
            return false;
    }
    return true;
}

domain::Product mapProduct(const Json& product) {
    domain::Product mapped;
    mapped.id = loose::asText(findMember(product, "id"));
    mapped.barcode = domain::readOptionalText(product, "barcode");
    mapped.name = domain::readText(product, "name");
    const std::string nameAr = domain::readText(product, "name_ar");
    mapped.nameAr = nameAr.empty() ? mapped.name : nameAr;
    mapped.priceMinor = findMember(product, "price_minor")->get<double>();
    mapped.currency = domain::readText(product, "currency");
    return mapped;
}

domain::LoyaltyRule mapRule(const Json& rule, const std::string& currency, int minorDigits) {
    domain::LoyaltyRule mapped;
    mapped.currency = currency;
    mapped.currencyMinorDigits = minorDigits;
    mapped.enabled = loose::isTruthy(findMember(rule, "enabled"));
    mapped.pointsPerCurrencyUnit = numberOr(rule, "points_per_currency_unit", 0);
    mapped.minSpendMinor = numberOr(rule, "min_spend_minor", 0);
    mapped.maxPointsPerTransaction = numberOr(rule, "max_points_per_transaction", 0);
    mapped.version = numberOr(rule, "version", 0);
    if (loose::isTruthy(findMember(rule, "bonus_enabled"))) {
        const Json* multiplier = findMember(rule, "bonus_multiplier");
        mapped.bonusMultiplier = multiplier == nullptr   ? std::numeric_limits<double>::quiet_NaN()
                                 : multiplier->is_null() ? 0.0
                                                         : loose::asNumber(*multiplier);
    } else {
        mapped.bonusMultiplier = 1.0;
    }
    mapped.bonusStartDate = domain::readOptionalText(rule, "bonus_start_date");
    mapped.bonusEndDate = domain::readOptionalText(rule, "bonus_end_date");
    return mapped;
}

} // namespace

BackendResult<domain::BootstrapData> mapBootstrap(const Json& answer,
                                                  const std::string& pairedMerchantId) {
    const Json* merchant = findMember(answer, "merchant");
    const Json emptyObject = Json::object();
    const Json& merchantObject = merchant != nullptr ? *merchant : emptyObject;
    const std::string merchantId = loose::asText(findMember(merchantObject, "id"));
    const std::string merchantName(
        domain::trimWhiteSpace(loose::asText(findMember(merchantObject, "name"))));
    if (merchantId.empty() || merchantId != pairedMerchantId || merchantName.empty())
        return std::unexpected(checkFailure(kMerchantNotVerified));

    const std::string currency = domain::readText(merchantObject, "currency");
    const Json* rule = findMember(answer, "loyalty_rule");
    const Json& ruleObject = rule != nullptr ? *rule : emptyObject;
    if (!domain::isSupportedCurrency(currency))
        return std::unexpected(checkFailure(kCurrencyNeedsRefresh));
    const int minorDigits = domain::currencyMinorDigits(currency);
    const Json* ruleCurrency = findMember(ruleObject, "currency");
    const Json* ruleDigits = findMember(ruleObject, "currency_minor_digits");
    if (ruleCurrency == nullptr || *ruleCurrency != currency || ruleDigits == nullptr ||
        !ruleDigits->is_number() || ruleDigits->get<double>() != minorDigits ||
        !catalogueMatchesCurrency(answer, currency))
        return std::unexpected(checkFailure(kCurrencyNeedsRefresh));

    domain::BootstrapData data;
    data.merchant = {.id = merchantId,
                     .name = merchantName,
                     .active = !(findMember(merchantObject, "active") != nullptr &&
                                 *findMember(merchantObject, "active") == false),
                     .currency = currency};
    for (const Json& product : *findMember(answer, "products"))
        data.products.push_back(mapProduct(product));
    data.rule = mapRule(ruleObject, currency, minorDigits);
    return data;
}

} // namespace revodivi::backend
