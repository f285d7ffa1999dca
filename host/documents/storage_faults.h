#pragma once

#include <string_view>

namespace revodivi::host {

/// Faults a development build injects into document saves when the
/// environment asks for them (REVODIVI_STORAGE_FAULT), so the end-to-end
/// tests can show a till whose draft cannot be cleared, or one that loses
/// power right after a sale was queued. Release builds never read it.
struct StorageFaults {
    /// Every save of the empty draft fails.
    bool failDraftClear = false;
    /// The process is killed right after the first save of a non-empty queue.
    bool killAfterQueueSave = false;

    /// "fail-draft-clear" or "kill-after-queue-save"; none for anything else
    /// and in release builds.
    [[nodiscard]] static StorageFaults fromEnvironment();
};

inline constexpr auto kInjectedStorageFault = "Injected storage fault";

} // namespace revodivi::host
