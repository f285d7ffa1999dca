#pragma once

#include "terminal/platform/reachability.h"

namespace revodivi::platform {

/// Reachability from Qt's network information backend. Where the platform
/// has none (no NetworkManager on a Linux box, a build without the plugin),
/// the network counts as reachable and the requests themselves decide.
class QtReachability final : public Reachability {
    Q_OBJECT

public:
    explicit QtReachability(QObject* parent = nullptr);

    [[nodiscard]] bool isOnline() const override { return m_online; }

private:
    void apply(bool online);

    bool m_online = true;
};

} // namespace revodivi::platform
