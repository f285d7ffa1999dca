#pragma once

#include "host/commands/event_bridge.h"
#include "terminal/state/host_events.h"

namespace revodivi::host {

/// The terminal's view of the host's event bridge.
class BridgeHostEvents final : public state::HostEvents {
public:
    explicit BridgeHostEvents(EventBridge& events)
        : m_events(events) {}

    void subscribe(const QString& name, QObject* owner, Handler handler) override {
        // The owner is the connection's context: the subscription ends with it,
        // and queued delivery keeps the emitter's order on the owner's thread.
        QObject::connect(
            &m_events, &EventBridge::eventEmitted, owner,
            [name, handler = std::move(handler)](const QString& event, const QString& payload) {
                if (event == name)
                    handler(payload);
            });
    }

private:
    EventBridge& m_events;
};

} // namespace revodivi::host
