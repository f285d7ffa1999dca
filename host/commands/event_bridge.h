#pragma once

#include "terminal/state/host_events.h"

#include <QObject>
#include <QString>

namespace revodivi::host {

using state::kScannerKeyEvent;
using state::kScannerStatusEvent;

/// Host events to the interface. emitEvent() may be called from any thread;
/// listeners always receive the event on the bridge's own (GUI) thread. The
/// payload is the value of the event's JSON string ("Enter", "ready").
class EventBridge : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    void emitEvent(const QString& name, const QString& payload);

signals:
    void eventEmitted(const QString& name, const QString& payload);
};

} // namespace revodivi::host
