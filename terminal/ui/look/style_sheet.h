#pragma once

#include "terminal/ui/look/palette.h"

#include <QString>

class QWidget;

namespace revodivi::ui::look {

// The register's style sheet aims at two dynamic properties that views set
// with the helpers below, never at class names or layouts:
//
// `class`, one or more words separated by spaces (matched with ~=):
//   Buttons (any QAbstractButton); every class greys out while disabled,
//   the labels inside a button included, and takes at least 24 x 24.
//     primary-button    the red call to action: at least 37 high, radius 11,
//                       red gradient, white bold text; grey when disabled.
//                       Give it the whole width (the layout does that for a
//                       push button in a column); addPrimaryButtonShadow()
//                       adds the shadow that goes away when it is disabled.
//     secondary-button  white bordered button (the actions row).
//     icon-button       29 x 29, radius 9, flat; set a brand-tinted icon
//                       (icons.h) and an accessible name.
//     link-button       brand text, no frame ("Preview in demo mode").
//     strip-action      the connection strip's button, at most 92 wide, in
//                       the strip's tone; grey with a dashed edge while
//                       disabled.
//     close-button      24 x 24 flat cross (the message line).
//     edge-tab          the edge tab: the whole window is this button.
//     field-button      with secondary-button: as tall as a card-field.
//     step-button       24 x 24 flat (a basket row's - and +).
//     remove-button     24 x 24 flat (a basket row's bin).
//     candidate-button  a search result: white bordered row; lay its
//                       labels out inside it.
//     points-row        the footer's points row: soft brand, labels inside
//                       (points-value for the brand-coloured figure).
//   QCheckBox
//     tick-box          small bold label (the reserved reward).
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
//     section-card      white bordered box, radius 14 (customer card).
//     empty-state       dashed box (an empty basket).
//     sale-row          a basket row: a rule above, none when the
//                       `first` property is "true".
//     quantity-control  a QGroupBox without title: the bordered stepper.
//     sheet-handle      36 x 4 grey bar at the top of a sheet.
//     info-card         grey bordered box inside a sheet.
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
//     small             12 px (with muted: secondary lines).
//     strong            bold (with small: the offer's "Customer:" caption).
//     row-name          a basket row's or a search result's name.
//     quantity-text     a stepper's number.
//     deduction         green bold line (what a points discount takes);
//                       muted while its `absent` property is "true" (no
//                       figure yet, only a dash).
//     avatar            34 x 34 soft brand circle for an icon.
//     total-label, total-value   the footer's total.
//     points-badge      large brand figure on soft brand (points sheet).
//   Fields (QLineEdit)
//     card-field        the white rounded field.
//     code-field        with card-field: the pairing code, large and
//                       centred; spacing from pairCodeFont().
//     The `invalid` property "true" marks a card-field refused.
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
