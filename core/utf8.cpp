#include "core/utf8.h"

#include <cstdint>
#include <cstring>

namespace revodivi::core {

namespace {

// Documents run to megabytes of mostly ASCII; skipping eight ASCII bytes at a
// time keeps loading close to the cost of reading the file.
bool eightAscii(const unsigned char* at) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return (word & 0x8080808080808080ULL) == 0;
}

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0U) == 0x80U;
}

} // namespace

std::size_t utf8SequenceLength(const unsigned char* at, const unsigned char* end) {
    const unsigned char lead = *at;
    std::ptrdiff_t length = 0;
    // The allowed range of the second byte excludes overlong forms,
    // surrogates and code points past U+10FFFF.
    unsigned char low = 0x80U;
    unsigned char high = 0xBFU;
    if (lead >= 0xC2U && lead <= 0xDFU) {
        length = 2;
    } else if (lead >= 0xE0U && lead <= 0xEFU) {
        length = 3;
        if (lead == 0xE0U)
            low = 0xA0U;
        else if (lead == 0xEDU)
            high = 0x9FU;
    } else if (lead >= 0xF0U && lead <= 0xF4U) {
        length = 4;
        if (lead == 0xF0U)
            low = 0x90U;
        else if (lead == 0xF4U)
            high = 0x8FU;
    } else {
        return 0;
    }
    if (end - at < length || at[1] < low || at[1] > high)
        return 0;
    for (std::ptrdiff_t index = 2; index < length; ++index) {
        if (!isContinuation(at[index]))
            return 0;
    }
    return static_cast<std::size_t>(length);
}

bool isValidUtf8(std::string_view bytes) {
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = at + bytes.size();
    while (at < end) {
        if (end - at >= 8 && eightAscii(at)) {
            at += 8;
            continue;
        }
        if (*at < 0x80U) {
            ++at;
            continue;
        }
        const std::size_t length = utf8SequenceLength(at, end);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

} // namespace revodivi::core
