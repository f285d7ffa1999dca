#include "host/scanner/linux/evdev_key_map.h"

#include <linux/input-event-codes.h>

#include <array>
#include <utility>

namespace revodivi::host {

namespace {

using P = PhysicalKey;

// Letters and the main-row digits follow the keyboard's rows, not the
// alphabet, so each key is listed by its code.
constexpr auto kKeys = std::to_array<std::pair<std::uint32_t, PhysicalKey>>({
    {KEY_A, P::A},
    {KEY_B, P::B},
    {KEY_C, P::C},
    {KEY_D, P::D},
    {KEY_E, P::E},
    {KEY_F, P::F},
    {KEY_G, P::G},
    {KEY_H, P::H},
    {KEY_I, P::I},
    {KEY_J, P::J},
    {KEY_K, P::K},
    {KEY_L, P::L},
    {KEY_M, P::M},
    {KEY_N, P::N},
    {KEY_O, P::O},
    {KEY_P, P::P},
    {KEY_Q, P::Q},
    {KEY_R, P::R},
    {KEY_S, P::S},
    {KEY_T, P::T},
    {KEY_U, P::U},
    {KEY_V, P::V},
    {KEY_W, P::W},
    {KEY_X, P::X},
    {KEY_Y, P::Y},
    {KEY_Z, P::Z},

    {KEY_0, P::Digit0},
    {KEY_1, P::Digit1},
    {KEY_2, P::Digit2},
    {KEY_3, P::Digit3},
    {KEY_4, P::Digit4},
    {KEY_5, P::Digit5},
    {KEY_6, P::Digit6},
    {KEY_7, P::Digit7},
    {KEY_8, P::Digit8},
    {KEY_9, P::Digit9},

    {KEY_KP0, P::Keypad0},
    {KEY_KP1, P::Keypad1},
    {KEY_KP2, P::Keypad2},
    {KEY_KP3, P::Keypad3},
    {KEY_KP4, P::Keypad4},
    {KEY_KP5, P::Keypad5},
    {KEY_KP6, P::Keypad6},
    {KEY_KP7, P::Keypad7},
    {KEY_KP8, P::Keypad8},
    {KEY_KP9, P::Keypad9},

    {KEY_ENTER, P::Return},
    {KEY_KPENTER, P::KeypadEnter},
    {KEY_TAB, P::Tab},
    {KEY_SPACE, P::Space},
    {KEY_MINUS, P::Minus},
    {KEY_KPMINUS, P::KeypadMinus},
    {KEY_EQUAL, P::Equal},
    {KEY_LEFTBRACE, P::LeftBracket},
    {KEY_RIGHTBRACE, P::RightBracket},
    {KEY_BACKSLASH, P::Backslash},
    {KEY_SEMICOLON, P::Semicolon},
    {KEY_APOSTROPHE, P::Quote},
    {KEY_COMMA, P::Comma},
    {KEY_DOT, P::Period},
    {KEY_KPDOT, P::KeypadDecimal},
    {KEY_SLASH, P::Slash},
    {KEY_KPSLASH, P::KeypadDivide},
    {KEY_KPASTERISK, P::KeypadMultiply},
    {KEY_KPPLUS, P::KeypadPlus},
});

constexpr std::array<PhysicalKey, 256> buildTable() {
    std::array<PhysicalKey, 256> table{};
    table.fill(PhysicalKey::Other);
    for (const auto& [code, key] : kKeys)
        table[code] = key;
    return table;
}

constexpr std::array<PhysicalKey, 256> kTable = buildTable();

} // namespace

PhysicalKey physicalKeyForEvdevCode(std::uint32_t code) {
    return code < kTable.size() ? kTable[code] : PhysicalKey::Other;
}

} // namespace revodivi::host
