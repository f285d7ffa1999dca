#pragma once

#include "terminal/ui/controller/connection_status.h"
#include "terminal/ui/look/palette.h"
#include "terminal/ui/text/register_texts.h"

#include <QAccessible>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QLabel;

namespace revodivi::ui {

class ElidedLabel;

/// The look's tone for a connection tone.
[[nodiscard]] look::Tone lookTone(Tone tone);

/// The compact bar's and the edge tab's dot colour for a connection tone.
[[nodiscard]] QColor liveDotColor(Tone tone);

/// Vertical room around text in the locale. The Arabic face's line is taller
/// than the Latin one, to hold the marks stacked above and below its letters
/// (look::kArabicAscent), so boxes of Arabic text keep less padding and the
/// register shows as much in either language.
[[nodiscard]] constexpr int verticalRoom(Locale locale, int latin, int arabic) {
    return locale == Locale::Ar ? arabic : latin;
}

/// Sets a button's visible text and its accessible name together, so a
/// screen reader hears what the cashier reads.
void setButtonText(QAbstractButton* button, const QString& text);

/// Titles an icon-only button: tooltip (shown as written) and accessible
/// name.
void setButtonTitle(QAbstractButton* button, const QString& title);

/// Sets a label's text, shown as written, and its accessible name.
void setLabelText(QLabel* label, const QString& text);

/// The same for a label that cuts its text: the cut and the tooltip follow
/// at once.
void setLabelText(ElidedLabel* label, const QString& text);

/// Tells assistive technology that `widget` changed: politely for a status,
/// at once for an alert.
void announce(QWidget* widget, bool alert);

} // namespace revodivi::ui
