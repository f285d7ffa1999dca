#include "host/commands/event_bridge.h"

#include <QMetaObject>

namespace revodivi::host {

void EventBridge::emitEvent(const QString& name, const QString& payload) {
    // Queued even on the bridge's own thread, so a listener never runs inside
    // the emitter's call stack, whatever thread that is.
    QMetaObject::invokeMethod(
        this, [this, name, payload] { emit eventEmitted(name, payload); }, Qt::QueuedConnection);
}

} // namespace revodivi::host
