#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace revodivi::state {

inline constexpr auto kScannerKeyEvent = "scanner-key";
inline constexpr auto kScannerStatusEvent = "scanner-status";

/// The host's named events ("scanner-key", "scanner-status"), the other half
/// of HostBridge. Payloads are the event's JSON string value ("Enter",
/// "ready").
class HostEvents {
public:
    using Handler = std::function<void(const QString& payload)>;

    virtual ~HostEvents() = default;

    /// Delivers every later `name` event to `handler` on `owner`'s (the
    /// interface) thread, in the order the host emitted them, until `owner`
    /// is destroyed.
    virtual void subscribe(const QString& name, QObject* owner, Handler handler) = 0;
};

} // namespace revodivi::state
