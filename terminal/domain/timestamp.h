#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace revodivi::domain {

using WallClockMillis = std::chrono::sys_time<std::chrono::milliseconds>;

/// Reads an ISO 8601 timestamp as the backend writes them: a calendar date
/// (YYYY-MM-DD), optionally "T" or a space, hours and minutes, optional
/// seconds with any number of decimals (kept to the millisecond), and an
/// optional zone "Z", "+HH:MM", "+HHMM" or "+HH". A value without a zone is
/// read as UTC. None for anything else, including impossible dates.
[[nodiscard]] std::optional<WallClockMillis> parseIsoTimestamp(std::string_view text);

/// The UTC calendar date of the instant, "YYYY-MM-DD".
[[nodiscard]] std::string utcCalendarDate(std::chrono::system_clock::time_point instant);

} // namespace revodivi::domain
