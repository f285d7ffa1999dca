#pragma once

#include "host/platform/instance_lock.h"

#include <QString>

#include <expected>
#include <memory>

namespace revodivi::host {

/// This process is the terminal's one instance: it holds the lock.
struct OwnInstance {
    QString appDataDir;
    std::unique_ptr<InstanceLock> lock;
};

/// Resolves and creates the application data directory and takes the
/// instance lock. Answers an OwnInstance, nothing when another process holds
/// the lock, or the cause of a failure.
[[nodiscard]] std::expected<std::optional<OwnInstance>, QString> claimInstance();

} // namespace revodivi::host
