#pragma once

#include "terminal/platform/reachability.h"
#include "terminal/platform/window_focus.h"
#include "terminal/platform/window_keys.h"
#include "terminal/state/host_events.h"

#include <QObject>
#include <QPointer>

#include <vector>

namespace revodivi::testing {

/// Reachability the test switches.
class FakeReachability final : public platform::Reachability {
public:
    explicit FakeReachability(bool online = true)
        : m_online(online) {}

    [[nodiscard]] bool isOnline() const override { return m_online; }

    void setOnline(bool online) {
        if (online == m_online)
            return;
        m_online = online;
        emit onlineChanged(online);
    }

private:
    bool m_online;
};

/// Window focus the test gives.
class FakeWindowFocus final : public platform::WindowFocus {
public:
    void gain() { emit focusGained(); }
    void show() { emit becameVisible(); }
};

/// The window's keys as the test presses them, with a field focused or not.
class FakeWindowKeys final : public platform::WindowKeys {
public:
    [[nodiscard]] bool editableFocused() const override { return editable; }
    void press(const QString& key) { emit keyPressed(key); }

    bool editable = false;
};

/// Host events the test emits; delivered at once, in order, to live owners.
class FakeHostEvents final : public state::HostEvents {
public:
    void subscribe(const QString& name, QObject* owner, Handler handler) override {
        m_subscriptions.push_back({name, owner, std::move(handler)});
    }

    void emitEvent(const QString& name, const QString& payload) {
        for (const auto& subscription : m_subscriptions)
            if (subscription.owner && subscription.name == name)
                subscription.handler(payload);
    }

private:
    struct Subscription {
        QString name;
        QPointer<QObject> owner;
        Handler handler;
    };
    std::vector<Subscription> m_subscriptions;
};

} // namespace revodivi::testing
