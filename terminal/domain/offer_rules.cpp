#include "terminal/domain/offer_rules.h"

#include "terminal/domain/text.h"

#include <vector>

namespace revodivi::domain {

namespace {

bool isArabicCharacter(char32_t codePoint) noexcept {
    return codePoint >= U'\u0600' && codePoint <= U'\u06FF';
}

bool containsArabic(std::string_view text) {
    std::size_t position = 0;
    while (position < text.size()) {
        if (isArabicCharacter(decodeUtf8(text, position))) {
            return true;
        }
    }
    return false;
}

bool containsAsciiLetter(std::string_view text) {
    for (const char c : text) {
        if (isAsciiLetter(c)) {
            return true;
        }
    }
    return false;
}

// The trimmed, non-empty pieces between the "|" and line-feed separators.
// (White space around a "|" and a carriage return before a line feed are
// removed by the trimming.)
std::vector<std::string_view> bilingualPieces(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t index = 0; index <= text.size(); ++index) {
        if (index == text.size() || text[index] == '|' || text[index] == '\n') {
            const std::string_view piece = trimWhiteSpace(text.substr(start, index - start));
            if (!piece.empty()) {
                pieces.push_back(piece);
            }
            start = index + 1;
        }
    }
    return pieces;
}

} // namespace

std::string pickLocalizedText(std::optional<std::string_view> text, std::string_view locale) {
    if (!text || text->empty()) {
        return {};
    }
    const std::vector<std::string_view> pieces = bilingualPieces(*text);
    if (pieces.size() == 2 && containsAsciiLetter(pieces[0]) && !containsArabic(pieces[0]) &&
        containsArabic(pieces[1])) {
        return std::string(locale.starts_with("ar") ? pieces[1] : pieces[0]);
    }
    return std::string(*text);
}

bool offerCustomerMatches(const std::optional<OfferCustomer>& offerCustomer,
                          std::optional<std::string_view> selectedCustomerId) {
    return offerCustomer && !offerCustomer->id.empty() &&
           (!selectedCustomerId || *selectedCustomerId == offerCustomer->id);
}

} // namespace revodivi::domain
