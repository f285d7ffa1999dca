#include "terminal/ui/views/qt_window_keys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>

namespace revodivi::ui {

namespace {

/// The key as the scan buffer reads it: its character, or its name.
QString keyText(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("Enter");
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QStringLiteral("Tab");
    default:
        break;
    }
    const QString text = event.text();
    if (text.size() == 1 && text.at(0).isPrint())
        return text;
    const QString name = QKeySequence(event.key()).toString(QKeySequence::PortableText);
    return name.isEmpty() ? QStringLiteral("Unidentified") : name;
}

bool takesTyping(const QWidget* widget) {
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
           qobject_cast<const QComboBox*>(widget) != nullptr;
}

} // namespace

QtWindowKeys::QtWindowKeys(QWindow* window, QObject* parent)
    : WindowKeys(parent)
    , m_window(window) {
    if (window != nullptr)
        window->installEventFilter(this);
}

bool QtWindowKeys::editableFocused() const {
    if (m_window == nullptr || !m_window->isActive())
        return false;
    return takesTyping(QApplication::focusWidget());
}

bool QtWindowKeys::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::KeyPress)
        emit keyPressed(keyText(*static_cast<QKeyEvent*>(event)));
    return false; // observed, never consumed
}

} // namespace revodivi::ui
