#pragma once

#include <QObject>

namespace revodivi::platform {

/// The terminal window gaining focus or becoming visible: the moments the
/// register's loops, the scanner poll and the update checks run early.
class WindowFocus : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void focusGained();
    void becameVisible();
};

} // namespace revodivi::platform
