#pragma once

#include <QColor>
#include <QPalette>

namespace revodivi::ui::look {

// The register's colours. The style sheet is generated from these, so a
// colour changes in one place only.

inline constexpr QColor kBrand{0xe2, 0x1f, 0x4f};
inline constexpr QColor kBrandDark{0xc4, 0x17, 0x41};
inline constexpr QColor kBrandLight{0xec, 0x3d, 0x68};
inline constexpr QColor kSoftBrand{0xff, 0xf0, 0xf4};
inline constexpr QColor kBorder{0xec, 0xe8, 0xec};
inline constexpr QColor kMutedText{0x71, 0x6a, 0x73};
inline constexpr QColor kBodyText{0x17, 0x15, 0x1a};
inline constexpr QColor kCardBackground{0xff, 0xff, 0xff};
/// Hover and pressed grounds of flat controls.
inline constexpr QColor kHoverGround{0xf6, 0xf3, 0xf6};

/// Primary button while disabled: grey, and the shadow goes away.
inline constexpr QColor kDisabledGround{0xe9, 0xe5, 0xe9};
inline constexpr QColor kDisabledText{0x9b, 0x93, 0x9d};

/// Connection tones: the strip's text and ground, the compact bar's live dot.
enum class Tone { Connected, Warning, Error, Neutral };

inline constexpr QColor kConnectedText{0x26, 0x74, 0x4e};
inline constexpr QColor kConnectedGround{0xf1, 0xfa, 0xf5};
inline constexpr QColor kConnectedDot{0x25, 0xa5, 0x5f};
inline constexpr QColor kWarningText{0x92, 0x5d, 0x0f};
inline constexpr QColor kWarningGround{0xff, 0xfa, 0xf0};
inline constexpr QColor kWarningDot{0xb9, 0x77, 0x18};
inline constexpr QColor kErrorText{0xb2, 0x1f, 0x43};
inline constexpr QColor kErrorGround{0xff, 0xf3, 0xf6};
inline constexpr QColor kErrorDot{0xd5, 0x28, 0x50};
inline constexpr QColor kNeutralText{0x6b, 0x62, 0x68};
inline constexpr QColor kNeutralGround{0xf8, 0xf6, 0xf7};
inline constexpr QColor kNeutralDot{0x8a, 0x81, 0x87};

/// Borders of the tinted boxes (message line, notices, scanner strip).
inline constexpr QColor kErrorBorder{0xf4, 0xc3, 0xd0};
inline constexpr QColor kWarningBorder{0xf1, 0xdd, 0xb4};
inline constexpr QColor kConnectedBorder{0xcd, 0xea, 0xdb};

/// The message line: errors red on pale red with a border, everything else
/// green on pale green.
inline constexpr QColor kMessageErrorText = kErrorText;
inline constexpr QColor kMessageErrorGround = kErrorGround;
inline constexpr QColor kMessageErrorBorder = kErrorBorder;
inline constexpr QColor kMessageStatusText = kConnectedText;
inline constexpr QColor kMessageStatusGround = kConnectedGround;

/// The sheets' backdrop over the blurred register.
inline constexpr QColor kBackdrop{0x17, 0x15, 0x1a, 0x6b};

[[nodiscard]] constexpr QColor toneText(Tone tone) {
    switch (tone) {
    case Tone::Connected:
        return kConnectedText;
    case Tone::Warning:
        return kWarningText;
    case Tone::Error:
        return kErrorText;
    case Tone::Neutral:
        break;
    }
    return kNeutralText;
}

[[nodiscard]] constexpr QColor toneGround(Tone tone) {
    switch (tone) {
    case Tone::Connected:
        return kConnectedGround;
    case Tone::Warning:
        return kWarningGround;
    case Tone::Error:
        return kErrorGround;
    case Tone::Neutral:
        break;
    }
    return kNeutralGround;
}

[[nodiscard]] constexpr QColor toneDot(Tone tone) {
    switch (tone) {
    case Tone::Connected:
        return kConnectedDot;
    case Tone::Warning:
        return kWarningDot;
    case Tone::Error:
        return kErrorDot;
    case Tone::Neutral:
        break;
    }
    return kNeutralDot;
}

/// The value of the `tone` property that the style sheet matches:
/// "connected", "warning", "error" or "neutral".
[[nodiscard]] const char* toneWord(Tone tone);

/// The application palette: body text on white, brand highlight. Widgets
/// the style sheet does not reach still look like the register.
[[nodiscard]] QPalette applicationPalette();

} // namespace revodivi::ui::look
