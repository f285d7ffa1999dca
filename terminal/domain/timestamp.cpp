#include "terminal/domain/timestamp.h"

#include "terminal/domain/text.h"

#include <cstdio>

namespace revodivi::domain {

namespace {

// Reads exactly `count` ASCII digits at the cursor.
std::optional<int> takeDigits(std::string_view& cursor, std::size_t count) {
    if (cursor.size() < count) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t index = 0; index < count; ++index) {
        if (!isAsciiDigit(cursor[index])) {
            return std::nullopt;
        }
        value = value * 10 + (cursor[index] - '0');
    }
    cursor.remove_prefix(count);
    return value;
}

bool take(std::string_view& cursor, char expected) {
    if (cursor.empty() || cursor.front() != expected) {
        return false;
    }
    cursor.remove_prefix(1);
    return true;
}

// The zone offset in minutes east of UTC, consuming the rest of the text.
std::optional<int> takeZone(std::string_view& cursor) {
    if (cursor.empty() || take(cursor, 'Z')) {
        return cursor.empty() ? std::optional<int>(0) : std::nullopt;
    }
    const char sign = cursor.front();
    if (sign != '+' && sign != '-') {
        return std::nullopt;
    }
    cursor.remove_prefix(1);
    const std::optional<int> hours = takeDigits(cursor, 2);
    if (!hours) {
        return std::nullopt;
    }
    take(cursor, ':');
    int minutes = 0;
    if (!cursor.empty()) {
        const std::optional<int> taken = takeDigits(cursor, 2);
        if (!taken) {
            return std::nullopt;
        }
        minutes = *taken;
    }
    if (!cursor.empty() || *hours > 23 || minutes > 59) {
        return std::nullopt;
    }
    const int offset = *hours * 60 + minutes;
    return sign == '+' ? offset : -offset;
}

} // namespace

std::optional<WallClockMillis> parseIsoTimestamp(std::string_view text) {
    using namespace std::chrono;
    std::string_view cursor = text;
    const auto yearValue = takeDigits(cursor, 4);
    const bool dashOne = take(cursor, '-');
    const auto monthValue = takeDigits(cursor, 2);
    const bool dashTwo = take(cursor, '-');
    const auto dayValue = takeDigits(cursor, 2);
    if (!yearValue || !dashOne || !monthValue || !dashTwo || !dayValue) {
        return std::nullopt;
    }
    const year_month_day date{year{*yearValue}, month{static_cast<unsigned>(*monthValue)},
                              day{static_cast<unsigned>(*dayValue)}};
    if (!date.ok()) {
        return std::nullopt;
    }
    WallClockMillis instant = time_point_cast<milliseconds>(sys_days{date});
    if (cursor.empty()) {
        return instant;
    }
    if (!take(cursor, 'T') && !take(cursor, ' ')) {
        return std::nullopt;
    }
    const auto hourValue = takeDigits(cursor, 2);
    const bool colon = take(cursor, ':');
    const auto minuteValue = takeDigits(cursor, 2);
    if (!hourValue || !colon || !minuteValue) {
        return std::nullopt;
    }
    int secondValue = 0;
    int millisecondValue = 0;
    if (take(cursor, ':')) {
        const auto seconds = takeDigits(cursor, 2);
        if (!seconds) {
            return std::nullopt;
        }
        secondValue = *seconds;
        if (take(cursor, '.')) {
            std::size_t decimals = 0;
            while (!cursor.empty() && isAsciiDigit(cursor.front())) {
                if (decimals < 3) {
                    millisecondValue = millisecondValue * 10 + (cursor.front() - '0');
                }
                ++decimals;
                cursor.remove_prefix(1);
            }
            if (decimals == 0) {
                return std::nullopt;
            }
            for (; decimals < 3; ++decimals) {
                millisecondValue *= 10;
            }
        }
    }
    const bool endOfDay =
        *hourValue == 24 && *minuteValue == 0 && secondValue == 0 && millisecondValue == 0;
    if ((*hourValue > 23 && !endOfDay) || *minuteValue > 59 || secondValue > 59) {
        return std::nullopt;
    }
    const std::optional<int> zoneMinutes = takeZone(cursor);
    if (!zoneMinutes) {
        return std::nullopt;
    }
    instant += hours{*hourValue} + minutes{*minuteValue} + seconds{secondValue} +
               milliseconds{millisecondValue} - minutes{*zoneMinutes};
    return instant;
}

std::string utcCalendarDate(std::chrono::system_clock::time_point instant) {
    using namespace std::chrono;
    const year_month_day date{floor<days>(instant)};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

} // namespace revodivi::domain
