#include "revodivi/domain/money_parse.h"

#include "revodivi/domain/currency.h"
#include "revodivi/domain/json_number.h"
#include "revodivi/domain/text.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <string>

namespace revodivi::domain {

namespace {

using boost::multiprecision::cpp_int;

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

// Exact value of a run of decimal digits. Built by hand because the text
// constructor of cpp_int reads a leading "0" as an octal prefix.
cpp_int decimalValue(std::string_view digits) {
    cpp_int value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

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
    const cpp_int amount =
        decimalValue(whole) * currencyScale(currency) + decimalValue(paddedFraction);
    if (amount > kMaxSafeInteger) {
        return std::nullopt;
    }
    return amount.convert_to<std::int64_t>();
}

} // namespace revodivi::domain
