#pragma once

#include <QString>

#include <expected>
#include <functional>
#include <string_view>
#include <thread>

namespace revodivi::host {

inline constexpr std::string_view kListenerThreadName = "velto-passive-scanner";

/// Starts the listener's thread; a failure to start is a text, not an
/// exception, because the caller must report it as the command's answer.
using ListenerThreadLauncher =
    std::function<std::expected<std::thread, QString>(std::function<void()> body)>;

/// Runs `body` on a new thread named "velto-passive-scanner" (cut to the
/// system's limit where names are short: Linux keeps 15 characters).
[[nodiscard]] std::expected<std::thread, QString> launchListenerThread(std::function<void()> body);

/// Names the calling thread for debuggers and process listings.
void nameCurrentThread(std::string_view name);

} // namespace revodivi::host
