#include "terminal/ui/look/palette.h"

#include <algorithm>
#include <cmath>

namespace revodivi::ui::look {

namespace {

double channel(float value) {
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(QColor colour) {
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

} // namespace

double contrastRatio(QColor first, QColor second) {
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

const char* toneWord(Tone tone) {
    switch (tone) {
    case Tone::Connected:
        return "connected";
    case Tone::Warning:
        return "warning";
    case Tone::Error:
        return "error";
    case Tone::Neutral:
        break;
    }
    return "neutral";
}

QPalette applicationPalette() {
    QPalette palette;
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, kCardBackground);
        palette.setColor(group, QPalette::Base, kCardBackground);
        palette.setColor(group, QPalette::AlternateBase, kNeutralGround);
        palette.setColor(group, QPalette::Button, kCardBackground);
        palette.setColor(group, QPalette::WindowText, kBodyText);
        palette.setColor(group, QPalette::Text, kBodyText);
        palette.setColor(group, QPalette::ButtonText, kBodyText);
        palette.setColor(group, QPalette::PlaceholderText, kMutedText);
        palette.setColor(group, QPalette::Highlight, kBrand);
        palette.setColor(group, QPalette::HighlightedText, kCardBackground);
        palette.setColor(group, QPalette::Link, kBrand);
        palette.setColor(group, QPalette::Mid, kControlBorder);
        palette.setColor(group, QPalette::ToolTipBase, kBodyText);
        palette.setColor(group, QPalette::ToolTipText, kCardBackground);
    }
    palette.setColor(QPalette::Disabled, QPalette::Window, kCardBackground);
    palette.setColor(QPalette::Disabled, QPalette::Base, kNeutralGround);
    palette.setColor(QPalette::Disabled, QPalette::Button, kDisabledGround);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, kDisabledText);
    palette.setColor(QPalette::Disabled, QPalette::Text, kDisabledText);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, kDisabledText);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, kDisabledGround);
    return palette;
}

} // namespace revodivi::ui::look
