#include "terminal/ui/views/view_support.h"

#include "terminal/ui/look/plain_text.h"
#include "terminal/ui/views/elided_label.h"

#include <QAbstractButton>
#include <QLabel>

namespace revodivi::ui {

look::Tone lookTone(Tone tone) {
    switch (tone) {
    case Tone::Connected:
        return look::Tone::Connected;
    case Tone::Warning:
        return look::Tone::Warning;
    case Tone::Error:
        return look::Tone::Error;
    case Tone::Neutral:
        break;
    }
    return look::Tone::Neutral;
}

QColor liveDotColor(Tone tone) {
    switch (tone) {
    case Tone::Connected:
        return look::kConnectedDot;
    case Tone::Warning:
        return look::kWarningDot;
    case Tone::Error:
        return look::kErrorDot;
    case Tone::Neutral:
        break;
    }
    return look::kNeutralDot;
}

void setButtonText(QAbstractButton* button, const QString& text) {
    button->setText(text);
    button->setAccessibleName(text);
}

void setButtonTitle(QAbstractButton* button, const QString& title) {
    look::setPlainToolTip(button, title);
    button->setAccessibleName(title);
}

void setLabelText(QLabel* label, const QString& text) {
    look::setPlainText(label, text);
    label->setAccessibleName(text);
}

void setLabelText(ElidedLabel* label, const QString& text) {
    label->setText(text);
    label->setAccessibleName(text);
}

void announce(QWidget* widget, bool alert) {
    if (!widget->isVisible())
        return;
    QAccessibleEvent changed(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
    if (alert) {
        QAccessibleEvent event(widget, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace revodivi::ui
