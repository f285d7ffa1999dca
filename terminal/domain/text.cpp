#include "terminal/domain/text.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace revodivi::domain {

char32_t decodeUtf8(std::string_view text, std::size_t& position) noexcept {
    const auto byteAt = [&](std::size_t index) { return static_cast<unsigned char>(text[index]); };
    const unsigned char lead = byteAt(position);
    if (lead < 0x80) {
        ++position;
        return lead;
    }
    std::size_t length = 0;
    char32_t codePoint = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1Fu;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0Fu;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07u;
        minimum = 0x10000;
    } else {
        ++position;
        return kReplacementCharacter;
    }
    if (position + length > text.size()) {
        ++position;
        return kReplacementCharacter;
    }
    for (std::size_t index = 1; index < length; ++index) {
        const unsigned char next = byteAt(position + index);
        if ((next & 0xC0u) != 0x80u) {
            ++position;
            return kReplacementCharacter;
        }
        codePoint = (codePoint << 6) | (next & 0x3Fu);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        ++position;
        return kReplacementCharacter;
    }
    position += length;
    return codePoint;
}

void appendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        codePoint = kReplacementCharacter;
    }
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

bool isWhiteSpace(char32_t codePoint) noexcept {
    switch (codePoint) {
    case U'\t':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case U' ':
    case U'\u0085':
    case U'\u00A0':
    case U'\u1680':
    case U'\u2028':
    case U'\u2029':
    case U'\u202F':
    case U'\u205F':
    case U'\u3000':
    case U'\uFEFF':
        return true;
    default:
        return codePoint >= U'\u2000' && codePoint <= U'\u200A';
    }
}

std::string_view trimWhiteSpace(std::string_view text) noexcept {
    std::size_t begin = text.size();
    std::size_t end = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t start = position;
        if (!isWhiteSpace(decodeUtf8(text, position))) {
            if (begin == text.size()) {
                begin = start;
            }
            end = position;
        }
    }
    return begin == text.size() ? std::string_view() : text.substr(begin, end - begin);
}

std::size_t utf16Length(std::string_view text) noexcept {
    std::size_t length = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        length += decodeUtf8(text, position) >= 0x10000 ? 2 : 1;
    }
    return length;
}

char asciiDigitOfArabicDigit(char32_t codePoint) noexcept {
    if (codePoint >= U'\u0660' && codePoint <= U'\u0669') {
        return static_cast<char>('0' + (codePoint - U'\u0660'));
    }
    if (codePoint >= U'\u06F0' && codePoint <= U'\u06F9') {
        return static_cast<char>('0' + (codePoint - U'\u06F0'));
    }
    return 0;
}

bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) noexcept {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t index = 0; index < prefix.size(); ++index) {
        if (asciiUpper(text[index]) != asciiUpper(prefix[index])) {
            return false;
        }
    }
    return true;
}

namespace {

enum class Case { upper, lower };

std::string mapCase(std::string_view text, Case target) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
                icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
            if (target == Case::upper) {
                unicode.toUpper(icu::Locale::getRoot());
            } else {
                unicode.toLower(icu::Locale::getRoot());
            }
            out.clear();
            unicode.toUTF8String(out);
            return out;
        }
        out.push_back(target == Case::upper ? asciiUpper(c) : asciiLower(c));
    }
    return out;
}

} // namespace

std::string toUpperCase(std::string_view text) {
    return mapCase(text, Case::upper);
}

std::string toLowerCase(std::string_view text) {
    return mapCase(text, Case::lower);
}

} // namespace revodivi::domain
