#include "terminal/domain/uuid.h"

namespace revodivi::domain {

std::string formatUuidV4(UuidBytes bytes) {
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0Fu) | 0x40u);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3Fu) | 0x80u);
    constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t index = 0; index < bytes.size(); ++index) {
        if (index == 4 || index == 6 || index == 8 || index == 10) {
            text.push_back('-');
        }
        text.push_back(kHex[bytes[index] >> 4]);
        text.push_back(kHex[bytes[index] & 0x0Fu]);
    }
    return text;
}

std::string newUuidV4(UuidSource& source) {
    return formatUuidV4(source.randomUuidBytes());
}

} // namespace revodivi::domain
