#include "terminal/domain/scan_buffer.h"

#include "terminal/domain/text.h"

namespace revodivi::domain {

namespace {

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

// Every accepted character is one BMP code point, so characters are counted
// by their lead bytes.
std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char c : text) {
        count += isContinuationByte(c) ? 0 : 1;
    }
    return count;
}

void keepLastCharacters(std::string& text, std::size_t limit) {
    std::size_t excess = characterCount(text);
    if (excess <= limit) {
        return;
    }
    excess -= limit;
    std::size_t cut = 0;
    while (cut < text.size() && excess > 0) {
        ++cut;
        while (cut < text.size() && isContinuationByte(text[cut])) {
            ++cut;
        }
        --excess;
    }
    text.erase(0, cut);
}

// The key as one accepted character, or none when the key is to be ignored.
std::optional<char32_t> acceptedCharacter(std::string_view key) {
    if (key.empty()) {
        return std::nullopt;
    }
    std::size_t position = 0;
    const char32_t codePoint = decodeUtf8(key, position);
    const bool invalid = codePoint == kReplacementCharacter && key != "\uFFFD";
    if (position != key.size() || invalid || codePoint >= 0x10000 || isWhiteSpace(codePoint)) {
        return std::nullopt;
    }
    return codePoint;
}

} // namespace

ScanStep feedScanKey(ScanBuffer buffer, std::string_view key, std::chrono::milliseconds now) {
    if (key == "Enter" || key == "Tab") {
        std::optional<std::string> scan;
        if (characterCount(buffer.value) >= kScanMinLength) {
            scan = std::move(buffer.value);
        }
        return ScanStep{ScanBuffer{}, std::move(scan)};
    }
    const std::optional<char32_t> character = acceptedCharacter(key);
    if (!character) {
        return ScanStep{std::move(buffer), std::nullopt};
    }
    if (buffer.lastKeyAt && now - *buffer.lastKeyAt > kScanMaxGap) {
        buffer.value.clear();
    }
    appendUtf8(buffer.value, *character);
    keepLastCharacters(buffer.value, kScanBufferLength);
    buffer.lastKeyAt = now;
    return ScanStep{std::move(buffer), std::nullopt};
}

} // namespace revodivi::domain
