#include "host/scanner/key_text.h"
#include "host/scanner/linux/evdev_key_map.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <optional>
#include <string_view>

namespace revodivi::host {
namespace {

struct EvdevCase {
    std::uint32_t code;
    std::optional<std::string_view> text;
};

class EvdevKeyMapTest : public ::testing::TestWithParam<EvdevCase> {};

// X key codes are the evdev codes plus 8; the text follows the key's place
// on the keyboard, so the same code gives the same text on every layout.
TEST_P(EvdevKeyMapTest, XKeycodeGivesTheKeysText) {
    EXPECT_EQ(keyText(physicalKeyForXKeycode(GetParam().code + 8)), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    KeysWithText, EvdevKeyMapTest,
    ::testing::Values(
        // Letters are listed by keyboard row; a slip shows in the neighbours.
        EvdevCase{KEY_Q, "Q"}, EvdevCase{KEY_W, "W"}, EvdevCase{KEY_P, "P"}, EvdevCase{KEY_A, "A"},
        EvdevCase{KEY_L, "L"}, EvdevCase{KEY_Z, "Z"}, EvdevCase{KEY_M, "M"}, EvdevCase{KEY_V, "V"},
        EvdevCase{KEY_T, "T"}, EvdevCase{KEY_1, "1"}, EvdevCase{KEY_9, "9"}, EvdevCase{KEY_0, "0"},
        EvdevCase{KEY_KP0, "0"}, EvdevCase{KEY_KP1, "1"}, EvdevCase{KEY_KP5, "5"},
        EvdevCase{KEY_KP9, "9"}, EvdevCase{KEY_ENTER, "Enter"}, EvdevCase{KEY_KPENTER, "Enter"},
        EvdevCase{KEY_TAB, "Tab"}, EvdevCase{KEY_SPACE, " "}, EvdevCase{KEY_MINUS, "-"},
        EvdevCase{KEY_KPMINUS, "-"}, EvdevCase{KEY_EQUAL, "="}, EvdevCase{KEY_LEFTBRACE, "["},
        EvdevCase{KEY_RIGHTBRACE, "]"}, EvdevCase{KEY_BACKSLASH, "\\"},
        EvdevCase{KEY_SEMICOLON, ";"}, EvdevCase{KEY_APOSTROPHE, "'"}, EvdevCase{KEY_COMMA, ","},
        EvdevCase{KEY_DOT, "."}, EvdevCase{KEY_KPDOT, "."}, EvdevCase{KEY_SLASH, "/"},
        EvdevCase{KEY_KPSLASH, "/"}, EvdevCase{KEY_KPASTERISK, "*"}, EvdevCase{KEY_KPPLUS, "+"}));

INSTANTIATE_TEST_SUITE_P(
    KeysWithoutText, EvdevKeyMapTest,
    ::testing::Values(EvdevCase{KEY_LEFTSHIFT, std::nullopt},
                      EvdevCase{KEY_RIGHTSHIFT, std::nullopt},
                      EvdevCase{KEY_LEFTCTRL, std::nullopt}, EvdevCase{KEY_LEFTALT, std::nullopt},
                      EvdevCase{KEY_LEFTMETA, std::nullopt}, EvdevCase{KEY_CAPSLOCK, std::nullopt},
                      EvdevCase{KEY_F1, std::nullopt}, EvdevCase{KEY_UP, std::nullopt},
                      EvdevCase{KEY_BACKSPACE, std::nullopt}, EvdevCase{KEY_DELETE, std::nullopt},
                      EvdevCase{KEY_ESC, std::nullopt}, EvdevCase{KEY_GRAVE, std::nullopt},
                      EvdevCase{KEY_102ND, std::nullopt}, EvdevCase{KEY_KPEQUAL, std::nullopt},
                      EvdevCase{KEY_NUMLOCK, std::nullopt}, EvdevCase{KEY_MUTE, std::nullopt},
                      EvdevCase{247, std::nullopt}));

TEST(EvdevKeyMap, CodesOutsideTheTableHaveNoKey) {
    EXPECT_EQ(physicalKeyForXKeycode(0), PhysicalKey::Other);
    EXPECT_EQ(physicalKeyForXKeycode(7), PhysicalKey::Other);
    EXPECT_EQ(physicalKeyForEvdevCode(KEY_MAX), PhysicalKey::Other);
}

} // namespace
} // namespace revodivi::host
