#include "terminal/domain/offer_error_text.h"

#include "terminal/domain/offer_text.h"

#include <array>
#include <utility>

namespace revodivi::domain {

std::string_view offerErrorText(std::string_view message, std::string_view locale) noexcept {
    // Order matters: OFFER_BRANCH_UNAVAILABLE holds OFFER_UNAVAILABLE's words.
    static constexpr std::array<std::pair<std::string_view, OfferText>, 12> kCodes{{
        {"OFFER_BRANCH_UNAVAILABLE", OfferText::branchUnavailable},
        {"OFFER_RATE_LIMITED", OfferText::rateLimited},
        {"OFFER_USED", OfferText::used},
        {"OFFER_EXPIRED", OfferText::expired},
        {"OFFER_CHANGED", OfferText::changed},
        {"OFFER_IDENTITY_REQUIRED", OfferText::identity},
        {"OFFER_MINIMUM_SPEND", OfferText::minimum},
        {"OFFER_NOT_STARTED", OfferText::started},
        {"OFFER_LIMIT_REACHED", OfferText::limit},
        {"OFFER_ITEMS_INVALID", OfferText::mismatch},
        {"OFFER_UNAVAILABLE", OfferText::unavailable},
        {"OFFER_NOT_FOUND", OfferText::unavailable},
    }};
    for (const auto& [code, text] : kCodes) {
        if (message.find(code) != std::string_view::npos) {
            return offerText(text, locale);
        }
    }
    return offerText(OfferText::error, locale);
}

std::string_view offerErrorText(const BackendError& error, std::string_view locale) noexcept {
    return offerErrorText(std::string_view(error.message), locale);
}

std::string_view offerErrorText(const std::exception& error, std::string_view locale) noexcept {
    const char* message = error.what();
    return offerErrorText(message != nullptr ? std::string_view(message) : std::string_view(),
                          locale);
}

} // namespace revodivi::domain
