#include "server/admin/values.h"

#include "core/utf8.h"

#include <algorithm>
#include <array>
#include <chrono>

namespace revodivi::admin {

namespace {

bool isDigit(char character) {
    return character >= '0' && character <= '9';
}

bool allDigits(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, isDigit);
}

/// The number of up to 18 ASCII digits.
std::int64_t digitsValue(std::string_view digits) {
    std::int64_t value = 0;
    for (const char digit : digits)
        value = value * 10 + (digit - '0');
    return value;
}

std::int64_t powerOfTen(int exponent) {
    std::int64_t value = 1;
    for (int index = 0; index < exponent; ++index)
        value *= 10;
    return value;
}

/// Reads "HH:MM" or "HH:MM:SS" with optional decimals of a second.
bool isClock(std::string_view text) {
    const auto twoDigits = [](std::string_view part, int maximum) {
        return part.size() == 2 && allDigits(part) && digitsValue(part) <= maximum;
    };
    if (text.size() < 5 || !twoDigits(text.substr(0, 2), 23) || text[2] != ':' ||
        !twoDigits(text.substr(3, 2), 59))
        return false;
    if (text.size() == 5)
        return true;
    if (text.size() < 8 || text[5] != ':' || !twoDigits(text.substr(6, 2), 59))
        return false;
    if (text.size() == 8)
        return true;
    return text[8] == '.' && text.size() <= 15 && allDigits(text.substr(9));
}

bool isZone(std::string_view text) {
    if (text == "Z")
        return true;
    if (text.size() < 3 || (text[0] != '+' && text[0] != '-') || !allDigits(text.substr(1, 2)))
        return false;
    const std::string_view rest = text.substr(3);
    if (rest.empty())
        return true;
    if (rest.size() == 2)
        return allDigits(rest);
    return rest.size() == 3 && rest[0] == ':' && allDigits(rest.substr(1));
}

} // namespace

std::string inQuotes(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

std::string_view trimmed(std::string_view text) {
    const auto space = [](char character) {
        return character == ' ' || character == '\t' || character == '\r' || character == '\n';
    };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

std::expected<std::int64_t, std::string> parseAmount(std::string_view text, int minorDigits) {
    text = trimmed(text);
    if (text.empty())
        return std::unexpected("is empty");
    if (text.front() == '-')
        return std::unexpected(inQuotes(text) + " is negative");
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (!allDigits(whole) || (point != std::string_view::npos && !allDigits(fraction)))
        return std::unexpected(inQuotes(text) +
                               " is not an amount (digits and a decimal point, such as 12.50)");
    if (fraction.size() > static_cast<std::size_t>(minorDigits))
        return std::unexpected(inQuotes(text) + " has more than " + std::to_string(minorDigits) +
                               " decimals");
    const std::size_t firstSignificant = whole.find_first_not_of('0');
    const std::string_view significant = firstSignificant == std::string_view::npos
                                             ? std::string_view()
                                             : whole.substr(firstSignificant);
    if (significant.size() > 16)
        return std::unexpected(inQuotes(text) + " is too large");
    std::int64_t minor = digitsValue(significant) * powerOfTen(minorDigits);
    minor += digitsValue(fraction) * powerOfTen(minorDigits - static_cast<int>(fraction.size()));
    if (minor > kSafeInteger)
        return std::unexpected(inQuotes(text) + " is too large");
    return minor;
}

std::string formatAmount(std::int64_t minor, int minorDigits) {
    const bool negative = minor < 0;
    // Amounts stay within the safe-integer range, so negation cannot overflow.
    const std::int64_t magnitude = negative ? -minor : minor;
    const std::int64_t scale = powerOfTen(minorDigits);
    std::string fraction = std::to_string(magnitude % scale);
    fraction.insert(0, static_cast<std::size_t>(minorDigits) - fraction.size(), '0');
    return (negative ? "-" : "") + std::to_string(magnitude / scale) +
           (minorDigits > 0 ? "." + fraction : std::string());
}

std::expected<std::int64_t, std::string> parseWhole(std::string_view text, std::int64_t minimum,
                                                    std::int64_t maximum) {
    text = trimmed(text);
    std::string_view digits = text;
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
        digits.remove_prefix(1);
    if (!allDigits(digits))
        return std::unexpected(inQuotes(text) + " is not a whole number");
    const std::size_t first = digits.find_first_not_of('0');
    digits = first == std::string_view::npos ? std::string_view("0") : digits.substr(first);
    const std::int64_t value =
        digits.size() > 18 ? kSafeInteger + 1 : digitsValue(digits) * (negative ? -1 : 1);
    if (digits.size() > 18 || value < minimum || value > maximum)
        return std::unexpected(inQuotes(text) + " is not between " + std::to_string(minimum) +
                               " and " + std::to_string(maximum));
    return value;
}

std::expected<std::string, std::string> parseDecimal(std::string_view text) {
    text = trimmed(text);
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (!allDigits(whole) || whole.size() > 9 ||
        (point != std::string_view::npos && (!allDigits(fraction) || fraction.size() > 6)))
        return std::unexpected(inQuotes(text) +
                               " is not a decimal number (such as 1.5; up to 6 decimals)");
    return std::string(text);
}

std::expected<int, std::string> parsePercent(std::string_view text) {
    auto hundredths = parseAmount(text, 2);
    if (!hundredths)
        return std::unexpected(hundredths.error());
    if (*hundredths < 1 || *hundredths > 10000)
        return std::unexpected(inQuotes(trimmed(text)) + " is not above 0 and at most 100");
    return static_cast<int>(*hundredths);
}

std::string formatPercent(std::int64_t basisPoints) {
    std::string text = formatAmount(basisPoints, 2);
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return text;
}

std::expected<std::string, std::string> parseDate(std::string_view text) {
    text = trimmed(text);
    const auto bad = [&] {
        return std::unexpected(inQuotes(text) + " is not a date (YYYY-MM-DD)");
    };
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !allDigits(text.substr(0, 4)) ||
        !allDigits(text.substr(5, 2)) || !allDigits(text.substr(8, 2)))
        return bad();
    const std::chrono::year_month_day day{
        std::chrono::year(static_cast<int>(digitsValue(text.substr(0, 4)))),
        std::chrono::month(static_cast<unsigned>(digitsValue(text.substr(5, 2)))),
        std::chrono::day(static_cast<unsigned>(digitsValue(text.substr(8, 2))))};
    if (!day.ok() || digitsValue(text.substr(0, 4)) < 1)
        return bad();
    return std::string(text);
}

std::expected<std::string, std::string> parseInstant(std::string_view text) {
    text = trimmed(text);
    const auto bad = [&] {
        return std::unexpected(inQuotes(text) +
                               " is not a date or time (YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS] "
                               "with Z or +HH:MM; UTC when no zone is given)");
    };
    if (text.size() < 10 || !parseDate(text.substr(0, 10)))
        return bad();
    if (text.size() == 10)
        return std::string(text) + "T00:00:00Z";
    if (text[10] != 'T' && text[10] != ' ')
        return bad();
    std::string_view clock = text.substr(11);
    std::string_view zone = "Z";
    const std::size_t zoneAt = clock.find_first_of("Z+-");
    if (zoneAt != std::string_view::npos) {
        zone = clock.substr(zoneAt);
        clock = clock.substr(0, zoneAt);
    }
    if (!isClock(clock) || !isZone(zone))
        return bad();
    return std::string(text.substr(0, 10)) + "T" + std::string(clock) + std::string(zone);
}

std::expected<std::string, std::string> parseDuration(std::string_view text, int maximumDays) {
    text = trimmed(text);
    const std::size_t unitAt = std::min(text.find_first_not_of("0123456789"), text.size());
    const std::string_view number = text.substr(0, unitAt);
    const std::string_view unit = trimmed(text.substr(unitAt));
    static constexpr std::array<std::pair<std::string_view, std::int64_t>, 9> kUnits{{
        {"m", 1},
        {"min", 1},
        {"minutes", 1},
        {"h", 60},
        {"hours", 60},
        {"hour", 60},
        {"d", 1440},
        {"day", 1440},
        {"days", 1440},
    }};
    const auto found =
        std::ranges::find(kUnits, unit, &std::pair<std::string_view, std::int64_t>::first);
    if (!allDigits(number) || number.size() > 9 || found == kUnits.end())
        return std::unexpected(inQuotes(text) + " is not a duration (such as 15m, 12h or 2d)");
    const std::int64_t minutes = digitsValue(number) * found->second;
    if (minutes < 1 || minutes > static_cast<std::int64_t>(maximumDays) * 1440)
        return std::unexpected(inQuotes(text) + " is not between 1 minute and " +
                               std::to_string(maximumDays) + " days");
    return std::to_string(minutes) + " minutes";
}

std::expected<std::string, std::string> parseUuid(std::string_view text) {
    text = trimmed(text);
    std::string lower(text);
    bool ok = lower.size() == 36;
    for (std::size_t index = 0; ok && index < lower.size(); ++index) {
        char& character = lower[index];
        if (character >= 'A' && character <= 'F')
            character = static_cast<char>(character - 'A' + 'a');
        const bool dash = index == 8 || index == 13 || index == 18 || index == 23;
        ok = dash ? character == '-'
                  : (isDigit(character) || (character >= 'a' && character <= 'f'));
    }
    if (!ok)
        return std::unexpected(inQuotes(text) + " is not an id (a UUID such as "
                                                "7e1d0c4a-5b2f-4c61-9a8e-3f0d2b6c1a01)");
    return lower;
}

bool hasControlCharacter(std::string_view utf8) {
    for (std::size_t index = 0; index < utf8.size(); ++index) {
        const auto byte = static_cast<unsigned char>(utf8[index]);
        if (byte < 0x20U || byte == 0x7FU)
            return true;
        // U+0080..U+009F are 0xC2 0x80..0x9F.
        if (byte == 0xC2U && index + 1 < utf8.size() &&
            static_cast<unsigned char>(utf8[index + 1]) <= 0x9FU)
            return true;
    }
    return false;
}

std::size_t codePoints(std::string_view utf8) {
    return static_cast<std::size_t>(std::ranges::count_if(
        utf8, [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0U) != 0x80U; }));
}

std::expected<std::string, std::string> parseMemberCode(std::string_view text) {
    text = trimmed(text);
    std::string upper(text);
    for (char& character : upper) {
        if (character >= 'a' && character <= 'z')
            character = static_cast<char>(character - 'a' + 'A');
    }
    std::string_view rest = upper;
    const bool prefixed = rest.starts_with("VT");
    if (prefixed)
        rest.remove_prefix(2);
    if (prefixed && rest.starts_with('-'))
        rest.remove_prefix(1);
    const bool symbols = std::ranges::all_of(rest, [](char character) {
        return isDigit(character) || (character >= 'A' && character <= 'Z');
    });
    if (!prefixed || rest.size() != 6 || !symbols)
        return std::unexpected(inQuotes(text) +
                               " is not a member code (VT- and six letters or digits)");
    return "VT-" + std::string(rest);
}

std::expected<std::string, std::string> parsePhone(std::string_view text) {
    text = trimmed(text);
    std::string digits;
    bool plus = false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        const char character = text[index];
        if (isDigit(character)) {
            digits += character;
        } else if (character == '+' && index == 0) {
            plus = true;
        } else if (std::string_view(" .-()").find(character) == std::string_view::npos) {
            return std::unexpected(inQuotes(text) + " is not a phone number");
        }
    }
    if (!plus && digits.starts_with("00")) {
        digits.erase(0, 2);
        plus = true;
    }
    if (!plus)
        return std::unexpected(inQuotes(text) +
                               " has no country code; write it as +<country><number>");
    if (digits.size() < 8 || digits.size() > 15 || digits.front() == '0')
        return std::unexpected(inQuotes(text) + " is not an international phone number");
    return "+" + digits;
}

} // namespace revodivi::admin
