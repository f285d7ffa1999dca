#include "terminal/domain/offer_text.h"

namespace revodivi::domain {

namespace {

std::string_view inLocale(const OfferTextEntry& entry, std::string_view locale) noexcept {
    return locale == "ar" ? entry.arabic : entry.english;
}

} // namespace

std::string_view offerText(OfferText id, std::string_view locale) noexcept {
    return inLocale(offerTextTable()[static_cast<std::size_t>(id)], locale);
}

std::optional<std::string_view> findOfferText(std::string_view key,
                                              std::string_view locale) noexcept {
    for (const OfferTextEntry& entry : offerTextTable()) {
        if (entry.key == key) {
            return inLocale(entry, locale);
        }
    }
    return std::nullopt;
}

} // namespace revodivi::domain
