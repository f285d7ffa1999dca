#include "terminal/ui/text/text_key.h"

#include "terminal/ui/text/register_text_table.h"

#include <array>

namespace revodivi::ui {

namespace {

constexpr std::array<TextKey, kTextKeyCount> kAllTextKeys = [] {
    std::array<TextKey, kTextKeyCount> keys{};
    for (std::size_t index = 0; index < keys.size(); ++index) {
        keys[index] = static_cast<TextKey>(index);
    }
    return keys;
}();

} // namespace

std::span<const TextKey> allTextKeys() noexcept {
    return kAllTextKeys;
}

std::string_view keyName(TextKey key) noexcept {
    return registerTextTable()[static_cast<std::size_t>(key)].name;
}

} // namespace revodivi::ui
