#pragma once

#include <QColor>
#include <QPalette>

#include <array>

namespace revodivi::ui::look {

// The register's colours. The style sheet is generated from these, so a
// colour changes in one place only.

// Every pair of a text, an edge or a meaningful dot with the ground it is
// drawn on reaches WCAG 2.2 AA: 4.5:1 for text, 3:1 for the edge of a
// control or box and for a status dot. kColourPairs below lists them.

inline constexpr QColor kBrand{0xe2, 0x1f, 0x4f};
inline constexpr QColor kBrandDark{0xc4, 0x17, 0x41};
/// The primary button's pressed end.
inline constexpr QColor kBrandDeep{0xa5, 0x12, 0x37};
/// Brand-coloured text on the soft brand ground (the points figures, the
/// basket count): the brand red itself reaches only 4.19:1 there.
inline constexpr QColor kBrandText = kBrandDark;
inline constexpr QColor kSoftBrand{0xff, 0xf0, 0xf4};
/// Rules that only divide (a basket row from the next, the footer's top).
inline constexpr QColor kBorder{0xec, 0xe8, 0xec};
/// The edge of a control or a box the cashier must find: fields, cards,
/// bordered buttons, the quantity stepper.
inline constexpr QColor kControlBorder{0x90, 0x88, 0x92};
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
inline constexpr QColor kConnectedDot{0x21, 0x93, 0x56};
inline constexpr QColor kWarningText{0x92, 0x5d, 0x0f};
inline constexpr QColor kWarningGround{0xff, 0xfa, 0xf0};
inline constexpr QColor kWarningDot{0xb9, 0x77, 0x18};
inline constexpr QColor kErrorText{0xb2, 0x1f, 0x43};
inline constexpr QColor kErrorGround{0xff, 0xf3, 0xf6};
inline constexpr QColor kErrorDot{0xd5, 0x28, 0x50};
inline constexpr QColor kNeutralText{0x6b, 0x62, 0x68};
inline constexpr QColor kNeutralGround{0xf8, 0xf6, 0xf7};
inline constexpr QColor kNeutralDot{0x8a, 0x81, 0x87};

/// Edges of the tinted boxes (message line, notices, scanner strip) and of
/// the connection strip's button in each tone.
inline constexpr QColor kErrorBorder{0xd2, 0x55, 0x7a};
inline constexpr QColor kWarningBorder{0xb0, 0x7a, 0x1f};
inline constexpr QColor kConnectedBorder{0x46, 0x99, 0x6d};
inline constexpr QColor kNeutralBorder = kControlBorder;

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

[[nodiscard]] constexpr QColor toneBorder(Tone tone) {
    switch (tone) {
    case Tone::Connected:
        return kConnectedBorder;
    case Tone::Warning:
        return kWarningBorder;
    case Tone::Error:
        return kErrorBorder;
    case Tone::Neutral:
        break;
    }
    return kNeutralBorder;
}

/// What a colour pair must reach: 4.5:1 for text, 3:1 for an edge or a dot.
enum class PairUse { Text, Edge };

/// A colour drawn on a ground, and what it is.
struct ColourPair {
    const char* what;
    QColor colour;
    QColor ground;
    PairUse use;
};

/// Every text, edge and dot colour of the register with each ground it is
/// drawn on. Disabled controls are not listed: they are meant to recede.
inline constexpr std::array kColourPairs{
    ColourPair{"body text on white", kBodyText, kCardBackground, PairUse::Text},
    ColourPair{"body text on soft brand", kBodyText, kSoftBrand, PairUse::Text},
    ColourPair{"body text on error ground", kBodyText, kErrorGround, PairUse::Text},
    ColourPair{"muted text on white", kMutedText, kCardBackground, PairUse::Text},
    ColourPair{"muted text on grey", kMutedText, kNeutralGround, PairUse::Text},
    ColourPair{"brand link on white", kBrand, kCardBackground, PairUse::Text},
    ColourPair{"brand figure on soft brand", kBrandText, kSoftBrand, PairUse::Text},
    ColourPair{"brand figure on pressed soft brand", kBrandText, kErrorGround, PairUse::Text},
    ColourPair{"primary button text, top", kCardBackground, kBrand, PairUse::Text},
    ColourPair{"primary button text, bottom", kCardBackground, kBrandDark, PairUse::Text},
    ColourPair{"primary button text, pressed", kCardBackground, kBrandDeep, PairUse::Text},
    ColourPair{"connected text", kConnectedText, kConnectedGround, PairUse::Text},
    ColourPair{"warning text", kWarningText, kWarningGround, PairUse::Text},
    ColourPair{"error text", kErrorText, kErrorGround, PairUse::Text},
    ColourPair{"neutral text", kNeutralText, kNeutralGround, PairUse::Text},
    ColourPair{"warning text on white (pill)", kWarningText, kCardBackground, PairUse::Text},
    ColourPair{"error text on white (alert line)", kErrorText, kCardBackground, PairUse::Text},
    ColourPair{"green text on white (deduction)", kConnectedText, kCardBackground, PairUse::Text},
    ColourPair{"tooltip", kCardBackground, kBodyText, PairUse::Text},
    ColourPair{"selected text", kCardBackground, kBrand, PairUse::Text},
    ColourPair{"control edge on white", kControlBorder, kCardBackground, PairUse::Edge},
    ColourPair{"control edge on grey", kControlBorder, kNeutralGround, PairUse::Edge},
    ColourPair{"control edge on hover grey", kControlBorder, kHoverGround, PairUse::Edge},
    ColourPair{"focused edge on white", kBrand, kCardBackground, PairUse::Edge},
    ColourPair{"hovered edge on soft brand", kErrorBorder, kSoftBrand, PairUse::Edge},
    ColourPair{"refused field edge", kErrorText, kErrorGround, PairUse::Edge},
    ColourPair{"error box edge", kErrorBorder, kErrorGround, PairUse::Edge},
    ColourPair{"warning box edge", kWarningBorder, kWarningGround, PairUse::Edge},
    ColourPair{"warning box edge on white", kWarningBorder, kCardBackground, PairUse::Edge},
    ColourPair{"connected edge", kConnectedBorder, kConnectedGround, PairUse::Edge},
    ColourPair{"neutral edge", kNeutralBorder, kNeutralGround, PairUse::Edge},
    ColourPair{"connected dot on its strip", kConnectedDot, kConnectedGround, PairUse::Edge},
    ColourPair{"warning dot on its strip", kWarningDot, kWarningGround, PairUse::Edge},
    ColourPair{"error dot on its strip", kErrorDot, kErrorGround, PairUse::Edge},
    ColourPair{"neutral dot on its strip", kNeutralDot, kNeutralGround, PairUse::Edge},
    ColourPair{"connected dot on white", kConnectedDot, kCardBackground, PairUse::Edge},
    ColourPair{"warning dot on white", kWarningDot, kCardBackground, PairUse::Edge},
    ColourPair{"error dot on white", kErrorDot, kCardBackground, PairUse::Edge},
    ColourPair{"neutral dot on white", kNeutralDot, kCardBackground, PairUse::Edge},
};

/// The WCAG contrast ratio of two opaque colours, from 1 to 21.
[[nodiscard]] double contrastRatio(QColor first, QColor second);

/// The value of the `tone` property that the style sheet matches:
/// "connected", "warning", "error" or "neutral".
[[nodiscard]] const char* toneWord(Tone tone);

/// The application palette: body text on white, brand highlight. Widgets
/// the style sheet does not reach still look like the register.
[[nodiscard]] QPalette applicationPalette();

} // namespace revodivi::ui::look
