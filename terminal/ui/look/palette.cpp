#include "terminal/ui/look/palette.h"

namespace revodivi::ui::look {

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
        palette.setColor(group, QPalette::Mid, kBorder);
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
