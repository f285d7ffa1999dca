#pragma once

#include <QObject>
#include <QString>

namespace revodivi::platform {

/// The terminal window's own key presses, seen before any control handles
/// them and never consumed, and whether typing currently goes into a field.
class WindowKeys : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    /// True while the window has the keyboard and its focused control takes
    /// typing (a text field or area, an editable list, a number box).
    [[nodiscard]] virtual bool editableFocused() const = 0;

signals:
    /// One character, or a key name ("Enter", "Tab", "Shift").
    void keyPressed(const QString& key);
};

} // namespace revodivi::platform
