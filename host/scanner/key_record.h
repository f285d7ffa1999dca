#pragma once

#include <chrono>
#include <cstdint>

namespace revodivi::host {

/// The keys a scanner's text can come from, by position on the keyboard and
/// independent of the layout: the key at the "A" position is A on an AZERTY
/// or Arabic layout too. Every other key (modifiers, function keys, arrows,
/// editing keys, media keys) is Other.
enum class PhysicalKey : std::uint8_t {
    Other,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Digit0,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    Keypad0,
    Keypad1,
    Keypad2,
    Keypad3,
    Keypad4,
    Keypad5,
    Keypad6,
    Keypad7,
    Keypad8,
    Keypad9,
    Return,
    KeypadEnter,
    Tab,
    Space,
    Minus,
    KeypadMinus,
    Equal,
    LeftBracket,
    RightBracket,
    Backslash,
    Semicolon,
    Quote,
    Comma,
    Period,
    KeypadDecimal,
    Slash,
    KeypadDivide,
    KeypadMultiply,
    KeypadPlus,
};

/// A held key's auto-repeats are told apart from the press that started them,
/// so holding a key yields one press. A modifier going down or up is a press
/// or a release of that modifier.
enum class KeyEventKind : std::uint8_t { Press, Release, Repeat };

/// One key event as the tap saw it. The platform's own key code is kept for
/// diagnosis only; the text comes from `key`.
struct KeyRecord {
    std::chrono::steady_clock::time_point timestamp;
    KeyEventKind kind = KeyEventKind::Press;
    PhysicalKey key = PhysicalKey::Other;
    std::uint32_t nativeCode = 0;

    friend bool operator==(const KeyRecord&, const KeyRecord&) = default;
};

} // namespace revodivi::host
