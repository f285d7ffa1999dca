#pragma once

#include "terminal/ui/text/locale.h"

#include <QChar>
#include <QString>

namespace revodivi::ui {

// Figures written into Arabic text keep their order with the left-to-right
// and right-to-left marks. The isolates (U+2066 to U+2069) would do the same,
// but neither bundled face carries them, so every line that used them would
// send Qt to the system's fonts; the marks are in the Arabic face.

inline constexpr QChar kLeftToRightMark{0x200E};
inline constexpr QChar kRightToLeftMark{0x200F};

/// A figure that reads left to right (a signed count "+142", "+9 / −0", a
/// percentage, a sale's short id): in Arabic it stands between left-to-right
/// marks, so its sign stays in front of its digits and nothing around it
/// crosses over; in English it comes back unchanged.
[[nodiscard]] QString leftToRight(Locale locale, const QString& figure);

/// A composed line as a label shows it: in Arabic opened with a
/// right-to-left mark. A label takes its direction from its first strong
/// letter, so a line that opens with a figure would be laid out left to
/// right in the Arabic register. English comes back unchanged.
[[nodiscard]] QString localeLine(Locale locale, const QString& line);

} // namespace revodivi::ui
