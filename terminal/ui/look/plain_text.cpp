#include "terminal/ui/look/plain_text.h"

#include "terminal/ui/look/controls.h"

#include <QLabel>
#include <QTextDocument>

namespace revodivi::ui::look {

QLabel* plainLabel(QWidget* parent, const char* objectName, const char* styleClass, Wrap wrap) {
    auto* label = styled<QLabel>(parent, objectName, styleClass);
    if (wrap == Wrap::Words)
        label->setWordWrap(true);
    return label;
}

void makePlain(QLabel* label) {
    label->setTextFormat(Qt::PlainText);
}

void setPlainText(QLabel* label, const QString& text) {
    makePlain(label);
    label->setText(text);
}

QString plainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text))
        return text;
    // Escaped alone, a text Qt took for markup only for an "&lt;" in it
    // would no longer look like markup and would show as "&amp;lt;": the
    // span has Qt read every escaped text as markup. pre-wrap keeps runs of
    // spaces and line breaks and still wraps a long name.
    return QStringLiteral("<span style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() +
           QStringLiteral("</span>");
}

void setPlainToolTip(QWidget* widget, const QString& text) {
    widget->setToolTip(plainToolTip(text));
}

} // namespace revodivi::ui::look
