#pragma once

#include "terminal/ui/text/locale.h"

#include <QString>

#include <cstdint>

namespace revodivi::ui {

// The texts the views compose from a table text and a figure. Counts and
// points keep ASCII digits in both languages. In Arabic every figure stays
// one piece that reads as it does in English ("+142", not "142+"), the
// figure comes first as the register's own sentences put it, and each line
// opens in the locale's direction (bidi_marks.h). English is plain text.

/// The footer's points row: "+142 points".
[[nodiscard]] QString pointsAward(Locale locale, std::int64_t points);

/// The points sheet's badge: "+142".
[[nodiscard]] QString pointsBadge(Locale locale, std::int64_t points);

/// A history row's points: "+9 / −40 points" (the minus is U+2212).
[[nodiscard]] QString historyPoints(Locale locale, std::int64_t awarded, std::int64_t redeemed);

/// The scanner strip's pill: "3 pending".
[[nodiscard]] QString pendingCount(Locale locale, std::int64_t count);

/// The actions row's recovery button: "Recovery queue (3)".
[[nodiscard]] QString recoveryButtonText(Locale locale, std::int64_t count);

/// The offer's saving, a formatted amount after a minus sign (U+2212).
[[nodiscard]] QString offerSaving(Locale locale, const QString& amount);

/// The redemption summary: "100 points → $5.00 off", the points already a
/// locale number and the amount formatted money.
[[nodiscard]] QString redemptionSummary(Locale locale, const QString& points,
                                        const QString& amount);

/// The redemption range: "Allowed: $0.01–$5.00", both amounts formatted.
[[nodiscard]] QString redemptionRange(Locale locale, const QString& minimum,
                                      const QString& maximum);

/// A percentage written with ASCII digits: "12.5%".
[[nodiscard]] QString percentText(Locale locale, const QString& number);

/// A line that names a sale by the start of its id before or after other
/// words: "5be31000 · pending", "1/2/24, 3:04 PM · 5be31000".
[[nodiscard]] QString idFirstLine(Locale locale, const QString& id, const QString& rest);
[[nodiscard]] QString idLastLine(Locale locale, const QString& rest, const QString& id);

} // namespace revodivi::ui
