#include "host/startup/instance_startup.h"

#include "host/platform/app_data_dir.h"

namespace revodivi::host {

std::expected<std::optional<OwnInstance>, QString> claimInstance() {
    auto directory = ensureAppDataDir();
    if (!directory)
        return std::unexpected(directory.error());
    auto taken = InstanceLock::tryAcquire(*directory);
    if (!taken)
        return std::unexpected(taken.error());
    auto& [outcome, lock] = *taken;
    if (outcome == InstanceLock::Outcome::HeldElsewhere)
        return std::optional<OwnInstance>();
    return std::optional<OwnInstance>(OwnInstance{std::move(*directory), std::move(lock)});
}

} // namespace revodivi::host
