#pragma once

#include <QObject>

namespace revodivi::platform {

/// Whether the network is reachable, and when that changes.
class Reachability : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    [[nodiscard]] virtual bool isOnline() const = 0;

signals:
    void onlineChanged(bool online);
};

} // namespace revodivi::platform
