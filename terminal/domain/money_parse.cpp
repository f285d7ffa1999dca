#include "terminal/domain/money_parse.h"

#include "terminal/domain/currency.h"
#include "terminal/domain/json_number.h"
#include "terminal/domain/text.h"

#include <cstdint>
#include <string>

namespace revodivi::domain {

namespace {

constexpr char32_t kArabicDecimalSeparator = U'\u066B';

// The text with Arabic digits as ASCII digits and the first Arabic decimal
// separator as "."; none when anything outside ASCII remains, since such
// text can no longer match.
std::optional<std::string> asciiForm(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool separatorReplaced = false;
    std::size_t position = 0;
    while (position < text.size()) {
        const char32_t codePoint = decodeUtf8(text, position);
        if (codePoint < 0x80) {
            out.push_back(static_cast<char>(codePoint));
        } else if (const char digit = asciiDigitOfArabicDigit(codePoint); digit != 0) {
            out.push_back(digit);
        } else if (codePoint == kArabicDecimalSeparator && !separatorReplaced) {
            separatorReplaced = true;
            out.push_back('.');
        } else {
            return std::nullopt;
        }
    }
    return out;
}

bool allAsciiDigits(std::string_view text) {
    for (const char c : text) {
        if (!isAsciiDigit(c)) {
            return false;
        }
    }
    return true;
}

// The digits without the leading zeros that carry no value.
std::string_view significantDigits(std::string_view digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view() : digits.substr(first);
}

// 2^53-1 has 16 digits: an amount with more significant digits is past it.
constexpr std::size_t kMaxSafeIntegerDigits = 16;

} // namespace

std::optional<std::int64_t> parseMoney(std::string_view text, std::string_view currency) {
    const std::optional<std::string> ascii = asciiForm(trimWhiteSpace(text));
    const int minorDigits = currencyMinorDigits(currency);
    if (!ascii) {
        return std::nullopt;
    }
    const std::string_view form = *ascii;
    const std::size_t point = form.find('.');
    const std::string_view whole = form.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : form.substr(point + 1);
    if (whole.empty() || !allAsciiDigits(whole) || !allAsciiDigits(fraction)) {
        return std::nullopt;
    }
    if (point != std::string_view::npos &&
        (fraction.empty() || fraction.size() > static_cast<std::size_t>(minorDigits))) {
        return std::nullopt;
    }
    std::string paddedFraction(fraction);
    paddedFraction.resize(static_cast<std::size_t>(minorDigits), '0');
    // The amount in minor units is the whole digits followed by the padded
    // fraction. Refused by its length before any arithmetic, so a long paste
    // costs one pass over the text; what is left fits 64 bits exactly.
    const std::string_view wholeDigits = significantDigits(whole);
    if (wholeDigits.size() + paddedFraction.size() > kMaxSafeIntegerDigits) {
        return std::nullopt;
    }
    std::uint64_t amount = 0;
    for (const char c : wholeDigits) {
        amount = amount * 10 + static_cast<std::uint64_t>(c - '0');
    }
    for (const char c : paddedFraction) {
        amount = amount * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (amount > static_cast<std::uint64_t>(kMaxSafeInteger)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(amount);
}

} // namespace revodivi::domain
