#pragma once

#include "terminal/ui/look/palette.h"

#include <QString>

class QWidget;

namespace revodivi::ui::look {

// The register's style sheet aims at two dynamic properties that views set
// with the helpers below, never at class names or layouts:
//
// `class`, one or more words separated by spaces (matched with ~=):
//   Buttons (any QAbstractButton)
//     primary-button    the red call to action: at least 37 high, radius 11,
//                       red gradient, white bold text; grey when disabled.
//                       Give it the whole width (the layout does that for a
//                       push button in a column); addPrimaryButtonShadow()
//                       adds the shadow that goes away when it is disabled.
//     secondary-button  white bordered button (the actions row).
//     icon-button       29 x 29, radius 9, flat; set a brand-tinted icon
//                       (icons.h) and an accessible name.
//     link-button       brand text, no frame ("Preview in demo mode").
//     strip-action      the connection strip's button, at most 92 wide.
//     close-button      22 x 22 flat cross (the message line).
//     edge-tab          the edge tab: the whole window is this button.
//   Boxes (use QFrame so that padding and borders apply)
//     strip             the connection strip; with `tone`.
//     scanner-strip     at least 27 high, amber.
//     message-error     red text on pale red with a border (the message
//                       line's error style, the pairing error box).
//     message-status    green text on pale green.
//     notice            amber notice with a border (merchant paused).
//     footer            the footer's top rule.
//     tile              52 x 52 soft brand square, radius 15 (pairing).
//     pill              small rounded label (the scanner strip's pending).
//     count-badge       the basket title's count, soft brand.
//     divider           1 px vertical rule; rule: 1 px horizontal rule.
//     sheet             a sheet's white surface (SheetOverlay sets it).
//     header            48 high.
//     scroll-region     a QScrollArea without frame or background.
//   Text (QLabel)
//     heading           the pairing title.
//     sheet-title       a sheet's title.
//     section-title     small bold muted title; capitals and letter spacing
//                       are the view's (sectionTitleFont, Latin only).
//     paragraph         muted body text, at most 270 wide; set word wrap.
//     muted, caption, value, version-line
//     strip-title, strip-subtitle
//     reachability      with `tone` (connected: green, warning: amber).
//     live-word         the compact bar's word under the dot; with `tone`.
//     alert-line        red line under the footer.
//   Fields (QLineEdit)
//     card-field        the white rounded field.
//     code-field        with card-field: the pairing code, large and
//                       centred; spacing from pairCodeFont().
//
// `tone`: connected, warning, error or neutral (setStyleTone), read by
// strip, reachability and live-word.

/// The style sheet for the whole application.
[[nodiscard]] QString registerStyleSheet();

/// Sets the `class` words of a widget and redraws it and its children with
/// the rules that now match.
void setStyleClass(QWidget* widget, const char* styleClass);

/// Sets any property the style sheet reads and re-applies the rules to the
/// widget and its children; nothing happens when the value is unchanged.
void setStyleProperty(QWidget* widget, const char* name, const QString& value);

/// Sets the `tone` property.
void setStyleTone(QWidget* widget, Tone tone);

} // namespace revodivi::ui::look
