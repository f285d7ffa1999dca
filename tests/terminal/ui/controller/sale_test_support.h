#pragma once

#include "terminal/domain/offer_text.h"
#include "terminal/state/offer_attempt.h"
#include "terminal/ui/text/register_texts.h"
#include "tests/terminal/ui/controller/register_harness.h"

#include <QString>

#include <string>

namespace revodivi::ui::testing {

/// A verified customer of the corner shop: 100 points are worth 1.00 ILS,
/// 1 to 50 ILS may be spent on one sale.
inline domain::Customer member(std::string id = "c-1", std::string code = "VT-AB12CD") {
    return {.id = std::move(id),
            .code = std::move(code),
            .name = "Rania B.",
            .maskedPhone = "•••• 4821",
            .balance = 5000,
            .currency = "ILS",
            .redemptionPoints = 100,
            .redemptionValue = 100,
            .minRedeem = 1,
            .maxRedeem = 50,
            .pendingRedemption = std::nullopt};
}

/// A reward the customer reserved in the app: 5.00 ILS for 500 points.
inline domain::PendingRedemption reservation(std::string id = "r-1") {
    return {.id = std::move(id),
            .currency = "ILS",
            .dollar_value = 500,
            .points = 500,
            .expires_at = "2099-01-01T00:00:00.000Z"};
}

inline QString english(TextKey key) {
    return text(Locale::En, key);
}

inline QString englishOffer(domain::OfferText key) {
    return QString::fromStdString(std::string(domain::offerText(key, "en")));
}

/// One offer confirmation saved and not yet resolved, of the given merchant.
inline std::string oneSavedAttempt(std::string merchantId) {
    const state::OfferAttempt attempt{.currency = "ILS",
                                      .id = "6f1c2a4e-8b0d-4c3a-9e2f-0a1b2c3d4e5f",
                                      .merchantId = std::move(merchantId),
                                      .deviceId = "device-9",
                                      .createdAt = "2026-12-15T10:00:00.000Z",
                                      .request = {.p_offer_code = "VTO-ABCD2345",
                                                  .p_total_minor = 1000,
                                                  .p_eligible_minor = 1000,
                                                  .p_free_item_minor = 0,
                                                  .p_cashier_confirmed = true,
                                                  .p_items = {{"p-1", 1, 1000}}}};
    return state::Json::array({state::Json(attempt)}).dump();
}

/// The paired corner shop, started and verified.
inline RegisterController& startPaired(RegisterHarness& harness) {
    harness.storeCredentials(pairedRegister());
    RegisterController& controller = harness.start();
    settle();
    return controller;
}

inline void dispatch(RegisterHarness& harness, std::string entry, bool typed) {
    QCoro::Task<> dispatched = harness.controller->entries().dispatch(std::move(entry), typed);
    settle();
}

} // namespace revodivi::ui::testing
