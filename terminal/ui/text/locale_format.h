#pragma once

#include "terminal/domain/json_number.h"
#include "terminal/ui/text/locale.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace revodivi::ui {

/// A plain number (a balance, the points of a redemption) with the locale's
/// digits and grouping: "1,234" in English, "١٬٢٣٤" in Arabic. Arabic asks for
/// Arabic-Indic digits by name, so the digits do not depend on which default
/// numbering system the installed locale data gives Arabic.
[[nodiscard]] QString formatNumber(Locale locale, std::int64_t value);

/// A moment as the locale's short date and short time, in the local time zone,
/// with the same digits as formatNumber.
[[nodiscard]] QString formatDateTime(Locale locale, std::chrono::system_clock::time_point moment);

/// What formatMoneyOrDash shows in place of an amount it cannot show.
inline const QString kMoneyDash = QStringLiteral("\u2014");

/// An amount in minor units through the domain's money formatter for the
/// locale word. Throws as domain::formatMoney (unsupported currency, or an
/// amount beyond the safe integers). In Arabic the amount is one piece in
/// any sentence: a Latin currency symbol ("US$") keeps its order and the
/// amount ends with a right-to-left mark; English is the formatter's text.
[[nodiscard]] QString formatMoney(Locale locale, std::int64_t minor, std::string_view currency);

/// As domain::formatMoneyOrDash: "—" for a missing or unsupported currency or
/// an amount that is not a safe integer, so it takes the amount as it arrived.
/// An amount is held together in Arabic as formatMoney does.
[[nodiscard]] QString formatMoneyOrDash(Locale locale, domain::JsonNumber amount,
                                        std::optional<std::string_view> currency);

/// A number written with ASCII digits and no grouping in both languages, for
/// the counts and points that stay Western in Arabic too (the points row, the
/// pending and recovery counts, quantities, the update percent).
[[nodiscard]] QString asciiNumber(std::int64_t value);

} // namespace revodivi::ui
