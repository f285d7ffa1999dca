#include "terminal/domain/customer_identifier.h"

#include "terminal/domain/text.h"

#include <algorithm>

namespace revodivi::domain {

namespace {

bool allOf(std::string_view text, bool (*predicate)(char) noexcept) {
    return std::ranges::all_of(text, [predicate](char c) { return predicate(c); });
}

constexpr bool isAsciiAlphanumericOrDash(char c) noexcept {
    return isAsciiAlphanumeric(c) || c == '-';
}

constexpr bool isAsciiDigitChar(char c) noexcept {
    return isAsciiDigit(c);
}

bool lengthBetween(std::string_view text, std::size_t low, std::size_t high) {
    return text.size() >= low && text.size() <= high;
}

// "VT-" and 4 to 8 letters or digits, or "VTC" and 3 to 24 letters, digits
// or dashes; ASCII case ignored.
bool isMemberCodeForm(std::string_view cleaned) {
    if (startsWithIgnoringAsciiCase(cleaned, "VT-")) {
        const std::string_view rest = cleaned.substr(3);
        if (lengthBetween(rest, 4, 8) && allOf(rest, isAsciiAlphanumeric)) {
            return true;
        }
    }
    if (startsWithIgnoringAsciiCase(cleaned, "VTC")) {
        const std::string_view rest = cleaned.substr(3);
        return lengthBetween(rest, 3, 24) && allOf(rest, isAsciiAlphanumericOrDash);
    }
    return false;
}

bool isPhoneForm(std::string_view cleaned) {
    if (!cleaned.empty() && cleaned.front() == '+') {
        cleaned.remove_prefix(1);
    }
    return lengthBetween(cleaned, 8, 15) && allOf(cleaned, isAsciiDigitChar);
}

bool isInternationalPhone(std::string_view text) {
    return text.size() >= 9 && text.size() <= 16 && text.front() == '+' && text[1] >= '1' &&
           text[1] <= '9' && allOf(text.substr(2), isAsciiDigitChar);
}

} // namespace

std::string normalizeMemberCode(std::string_view text) {
    const std::string_view trimmed = trimWhiteSpace(text);
    if (startsWithIgnoringAsciiCase(trimmed, "VT")) {
        std::string_view code = trimmed.substr(2);
        if (!code.empty() && code.front() == '-') {
            code.remove_prefix(1);
        }
        if (code.size() == 6 && allOf(code, isAsciiAlphanumeric)) {
            std::string normalized = "VT-";
            for (const char c : code) {
                normalized.push_back(asciiUpper(c));
            }
            return normalized;
        }
    }
    return std::string(trimmed);
}

bool isCustomerIdentifier(std::string_view text, bool allowPhone) {
    const std::string normalized = normalizeMemberCode(text);
    const bool keepDashes = startsWithIgnoringAsciiCase(normalized, "VT-");
    std::string cleaned;
    cleaned.reserve(normalized.size());
    for (const char c : normalized) {
        if (c == ' ' || c == '(' || c == ')' || (c == '-' && !keepDashes)) {
            continue;
        }
        cleaned.push_back(c);
    }
    return isMemberCodeForm(cleaned) || (allowPhone && isPhoneForm(cleaned));
}

std::optional<std::string> normalizeOfflineCustomerCode(std::string_view text) {
    if (isCustomerIdentifier(text, false)) {
        return normalizeMemberCode(toUpperCase(text));
    }
    const std::string_view trimmed = trimWhiteSpace(text);
    std::string phone;
    phone.reserve(trimmed.size());
    std::size_t position = 0;
    while (position < trimmed.size()) {
        const char32_t codePoint = decodeUtf8(trimmed, position);
        if (isWhiteSpace(codePoint) || codePoint == U'(' || codePoint == U')' ||
            codePoint == U'.' || codePoint == U'-') {
            continue;
        }
        if (const char digit = asciiDigitOfArabicDigit(codePoint); digit != 0) {
            phone.push_back(digit);
        } else {
            appendUtf8(phone, codePoint);
        }
    }
    if (phone.starts_with("00")) {
        phone.replace(0, 2, "+");
    }
    if (!isInternationalPhone(phone)) {
        return std::nullopt;
    }
    return phone;
}

} // namespace revodivi::domain
