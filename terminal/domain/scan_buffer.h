#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace revodivi::domain {

/// Most milliseconds between two characters of one scanner burst.
inline constexpr std::chrono::milliseconds kScanMaxGap{80};
/// Fewest characters that make a burst a scan.
inline constexpr std::size_t kScanMinLength = 6;
/// Characters kept of a burst; older ones are dropped.
inline constexpr std::size_t kScanBufferLength = 128;

/// The keystrokes of the burst in progress. Owned by the caller and replaced
/// on every key.
struct ScanBuffer {
    /// At most kScanBufferLength characters, none of them white space.
    std::string value;
    /// Monotonic time of the last accepted character; none in a fresh buffer.
    std::optional<std::chrono::milliseconds> lastKeyAt;

    friend bool operator==(const ScanBuffer&, const ScanBuffer&) = default;
};

struct ScanStep {
    ScanBuffer buffer;
    /// The completed scan, exactly as buffered, when this key ended one.
    std::optional<std::string> scan;
};

/// Feeds one key: its text (a single character, or a key name such as
/// "Enter", "Tab" or "Shift") and the monotonic time it arrived. Enter and Tab
/// end the burst; named keys, white space and characters outside the Basic
/// Multilingual Plane are ignored without touching the buffer.
[[nodiscard]] ScanStep feedScanKey(ScanBuffer buffer, std::string_view key,
                                   std::chrono::milliseconds now);

} // namespace revodivi::domain
