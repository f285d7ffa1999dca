#include "terminal/domain/offer_code.h"

#include "terminal/domain/text.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace revodivi::domain {

namespace {

constexpr bool isShortCodeCharacter(char c) noexcept {
    return isAsciiLetter(c) || (c >= '0' && c <= '7');
}

} // namespace

bool isOfferCode(std::string_view text) noexcept {
    const std::string_view trimmed = trimWhiteSpace(text);
    if (!startsWithIgnoringAsciiCase(trimmed, "VTO-")) {
        return false;
    }
    const std::string_view body = trimmed.substr(4);
    return (body.size() == 8 && std::ranges::all_of(body, isShortCodeCharacter)) ||
           (body.size() == 32 && std::ranges::all_of(body, isAsciiHexDigit));
}

std::string normalizeOfferCode(std::string_view text) {
    const std::string_view trimmed = trimWhiteSpace(text);
    // The prefix is four UTF-16 code units, whatever they are.
    icu::UnicodeString rest = icu::UnicodeString::fromUTF8(
        icu::StringPiece(trimmed.data(), static_cast<std::int32_t>(trimmed.size())));
    rest.remove(0, 4);
    if (rest.length() == 8) {
        rest.toUpper(icu::Locale::getRoot());
        rest.findAndReplace(u"0", u"O");
        rest.findAndReplace(u"1", u"I");
    } else {
        rest.toLower(icu::Locale::getRoot());
    }
    std::string normalized = "VTO-";
    rest.toUTF8String(normalized);
    return normalized;
}

} // namespace revodivi::domain
