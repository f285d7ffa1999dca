#pragma once

#include "core/revodivi_state.h"
#include "host/commands/event_bridge.h"

#include <string>

namespace revodivi::host {

inline constexpr auto kScannerReady = "ready";
inline constexpr auto kScannerPermissionRequired = "permission_required";
inline constexpr auto kScannerRestartRequired = "restart_required";
inline constexpr auto kScannerUnavailable = "unavailable";

/// Stores `word` as the scanner status and announces it with scanner-status
/// when it differs from the stored one. The event goes out after the status
/// lock is released. With the lock unusable nothing is stored, but the word
/// is still announced, so the interface keeps hearing what happens.
void setScannerStatus(core::RevodiviState& state, EventBridge& events, const std::string& word);

} // namespace revodivi::host
