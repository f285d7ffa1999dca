#include "terminal/state/register_draft.h"

#include "terminal/domain/currency.h"
#include "terminal/domain/text.h"
#include "terminal/state/stored_json.h"

#include <algorithm>
#include <array>

namespace revodivi::state {

namespace {

constexpr std::array kCustomerNumbers{"balance", "redemptionPoints", "redemptionValue", "minRedeem",
                                      "maxRedeem"};

bool isSupportedCurrencyMember(const Json& object, const char* name) {
    const Json* member = memberOf(object, name);
    return member != nullptr && domain::isSupportedCurrency(*member);
}

bool isIntegerBetween(const Json* value, double lowest, double highest) {
    return isSafeIntegerValue(value) && value->get<double>() >= lowest &&
           value->get<double>() <= highest;
}

bool isValidProduct(const Json* product) {
    if (product == nullptr || !product->is_object())
        return false;
    const Json* barcode = memberOf(*product, "barcode");
    const Json* price = memberOf(*product, "priceMinor");
    return isTextMember(*product, "id") && isTextMember(*product, "name") &&
           isTextMember(*product, "nameAr") && barcode != nullptr &&
           (barcode->is_null() || barcode->is_string()) &&
           isSupportedCurrencyMember(*product, "currency") && isSafeIntegerValue(price) &&
           price->get<double>() >= 0;
}

bool isValidLine(const Json& line) {
    return line.is_object() && isValidProduct(memberOf(line, "product")) &&
           isIntegerBetween(memberOf(line, "quantity"), 1, kMaxDraftQuantity);
}

bool isValidBasket(const Json* basket) {
    return basket != nullptr && basket->is_array() && basket->size() <= kMaxDraftLines &&
           std::ranges::all_of(*basket, isValidLine);
}

bool isValidCustomer(const Json* customer) {
    if (customer == nullptr)
        return false;
    if (customer->is_null())
        return true;
    if (!customer->is_object())
        return false;
    return isTextMember(*customer, "id") && isTextMember(*customer, "code") &&
           isTextMember(*customer, "name") && isTextMember(*customer, "maskedPhone") &&
           isSupportedCurrencyMember(*customer, "currency") &&
           std::ranges::all_of(kCustomerNumbers, [&](const char* name) {
               return isFiniteNumber(memberOf(*customer, name));
           });
}

bool isTextOfAtMost(const Json* value, std::size_t limit) {
    return value != nullptr && value->is_string() &&
           domain::utf16Length(value->get_ref<const std::string&>()) <= limit;
}

bool isValidInput(const Json& draft) {
    if (!isTextOfAtMost(memberOf(draft, "discountInput"), kMaxDraftAmount) ||
        !isTextOfAtMost(memberOf(draft, "manualName"), kMaxDraftManualName) ||
        !isTextOfAtMost(memberOf(draft, "manualPrice"), kMaxDraftAmount) ||
        !isTextOfAtMost(memberOf(draft, "lookup"), kMaxDraftLookup))
        return false;
    const Json* useReserved = memberOf(draft, "useReserved");
    const Json* offerCode = memberOf(draft, "offerCode");
    const Json* saleKey = memberOf(draft, "saleKey");
    return useReserved != nullptr && useReserved->is_boolean() && offerCode != nullptr &&
           (offerCode->is_null() || isTextOfAtMost(offerCode, kMaxDraftOfferCode)) &&
           (saleKey == nullptr || (isTextOfAtMost(saleKey, kMaxSaleKeyLength) &&
                                   !saleKey->get_ref<const std::string&>().empty()));
}

bool stampMatches(const Json& draft, const char* name, const std::string& current) {
    const Json* stamp = memberOf(draft, name);
    return stamp != nullptr && stamp->is_string() &&
           stamp->get_ref<const std::string&>() == current;
}

std::string text(const Json& draft, const char* name) {
    return draft.at(name).get<std::string>();
}

/// The customer as stored. The load does not check the reserved reward, and
/// one that is not a record reads as none: the register cannot use it.
domain::Customer customerOf(const Json& stored) {
    const Json* reserved = memberOf(stored, "pendingRedemption");
    if (reserved == nullptr || reserved->is_null() || reserved->is_object())
        return stored.get<domain::Customer>();
    Json withoutReserved = stored;
    withoutReserved["pendingRedemption"] = nullptr;
    return withoutReserved.get<domain::Customer>();
}

} // namespace

void to_json(Json& json, const RegisterDraft& draft) {
    json = Json::object();
    json["version"] = kRegisterDraftVersion;
    json["merchantId"] = draft.merchantId;
    json["deviceId"] = draft.deviceId;
    json["basket"] = draft.basket;
    json["customer"] = draft.customer ? Json(*draft.customer) : Json(nullptr);
    json["discountInput"] = draft.discountInput;
    json["useReserved"] = draft.useReserved;
    json["manualName"] = draft.manualName;
    json["manualPrice"] = draft.manualPrice;
    json["lookup"] = draft.lookup;
    json["offerCode"] = draft.offerCode ? Json(*draft.offerCode) : Json(nullptr);
    if (draft.saleKey)
        json["saleKey"] = *draft.saleKey;
}

Json draftDocument(const RegisterDraft& draft) {
    Json document = Json::array();
    document.push_back(draft);
    return document;
}

std::expected<std::optional<RegisterDraft>, std::string>
readRegisterDraft(const Json& document,
                  const std::optional<backend::DeviceCredentials>& credentials) {
    if (!document.is_array() || document.empty() || !credentials)
        return std::nullopt;
    if (document.size() > 1 || !document.front().is_object())
        return std::unexpected(std::string(kInvalidDraft));
    const Json& element = document.front();
    const Json* version = memberOf(element, "version");
    if (version == nullptr || !version->is_number() ||
        version->get<double>() != kRegisterDraftVersion)
        return std::unexpected(std::string(kUnsupportedDraft));
    // Another merchant's or register's draft is not ours to restore; it stays
    // stored until the next write replaces it.
    if (!stampMatches(element, "merchantId", credentials->merchantId) ||
        !stampMatches(element, "deviceId", credentials->deviceId))
        return std::nullopt;
    if (!isValidBasket(memberOf(element, "basket")))
        return std::unexpected(std::string(kInvalidDraftBasket));
    if (!isValidCustomer(memberOf(element, "customer")))
        return std::unexpected(std::string(kInvalidDraftCustomer));
    if (!isValidInput(element))
        return std::unexpected(std::string(kInvalidDraftInput));

    RegisterDraft draft;
    draft.merchantId = text(element, "merchantId");
    draft.deviceId = text(element, "deviceId");
    draft.basket = element.at("basket").get<domain::Basket>();
    if (const Json& customer = element.at("customer"); !customer.is_null())
        draft.customer = customerOf(customer);
    draft.discountInput = text(element, "discountInput");
    draft.useReserved = element.at("useReserved").get<bool>();
    draft.manualName = text(element, "manualName");
    draft.manualPrice = text(element, "manualPrice");
    draft.lookup = text(element, "lookup");
    if (const Json& offerCode = element.at("offerCode"); !offerCode.is_null())
        draft.offerCode = offerCode.get<std::string>();
    if (const Json* saleKey = memberOf(element, "saleKey"))
        draft.saleKey = saleKey->get<std::string>();
    return draft;
}

std::expected<std::optional<RegisterDraft>, std::string>
readStoredDraft(const Json& answer, const std::optional<backend::DeviceCredentials>& credentials) {
    const StoredJson parsed = parseStoredJson(answer, kInvalidDraft);
    if (parsed.failure)
        return std::unexpected(*parsed.failure);
    return readRegisterDraft(parsed.value, credentials);
}

} // namespace revodivi::state
