#include "host/scanner/key_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace revodivi::host {
namespace {

struct KeyTextCase {
    PhysicalKey key;
    std::optional<std::string_view> text;
};

void PrintTo(const KeyTextCase& keyText, std::ostream* out) {
    *out << static_cast<int>(keyText.key) << " -> " << keyText.text.value_or("(none)");
}

class KeyTextTest : public ::testing::TestWithParam<KeyTextCase> {};

TEST_P(KeyTextTest, GivesTheKeysText) {
    EXPECT_EQ(keyText(GetParam().key), GetParam().text);
}

using P = PhysicalKey;
INSTANTIATE_TEST_SUITE_P(
    EveryRowOfTheKeyTable, KeyTextTest,
    ::testing::Values(KeyTextCase{P::A, "A"}, KeyTextCase{P::M, "M"}, KeyTextCase{P::Z, "Z"},
                      KeyTextCase{P::Digit0, "0"}, KeyTextCase{P::Digit5, "5"},
                      KeyTextCase{P::Digit9, "9"}, KeyTextCase{P::Keypad0, "0"},
                      KeyTextCase{P::Keypad7, "7"}, KeyTextCase{P::Keypad9, "9"},
                      KeyTextCase{P::Return, "Enter"}, KeyTextCase{P::KeypadEnter, "Enter"},
                      KeyTextCase{P::Tab, "Tab"}, KeyTextCase{P::Space, " "},
                      KeyTextCase{P::Minus, "-"}, KeyTextCase{P::KeypadMinus, "-"},
                      KeyTextCase{P::Equal, "="}, KeyTextCase{P::LeftBracket, "["},
                      KeyTextCase{P::RightBracket, "]"}, KeyTextCase{P::Backslash, "\\"},
                      KeyTextCase{P::Semicolon, ";"}, KeyTextCase{P::Quote, "'"},
                      KeyTextCase{P::Comma, ","}, KeyTextCase{P::Period, "."},
                      KeyTextCase{P::KeypadDecimal, "."}, KeyTextCase{P::Slash, "/"},
                      KeyTextCase{P::KeypadDivide, "/"}, KeyTextCase{P::KeypadMultiply, "*"},
                      KeyTextCase{P::KeypadPlus, "+"}, KeyTextCase{P::Other, std::nullopt}));

TEST(KeyText, EveryLetterIsItsCapital) {
    for (int offset = 0; offset < 26; ++offset) {
        const auto key = static_cast<PhysicalKey>(static_cast<int>(PhysicalKey::A) + offset);
        const char expected = static_cast<char>('A' + offset);
        EXPECT_EQ(keyText(key), std::string_view(&expected, 1));
    }
}

} // namespace
} // namespace revodivi::host
