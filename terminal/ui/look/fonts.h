#pragma once

#include <QFont>
#include <QString>

namespace revodivi::ui::look {

inline const QString kLatinFamily = QStringLiteral("Plus Jakarta Sans");
inline const QString kArabicFamily = QStringLiteral("Noto Sans Arabic");

/// Which family leads: the Latin face in English, the Arabic face in Arabic.
/// The other follows, then the system font for anything neither covers.
enum class Script { Latin, Arabic };

/// Text sizes in logical pixels.
inline constexpr int kBodyPixelSize = 13;
inline constexpr int kSmallPixelSize = 12;
inline constexpr int kCaptionPixelSize = 11;

/// Adds the bundled faces to the application's font database. Call once
/// after the QApplication exists; later calls do nothing. False when a
/// bundled file could not be read; the system fonts then stand in.
[[nodiscard]] bool registerBundledFonts();

/// The interface font with both bundled families in the order the script
/// wants. `pixelSize` is in logical pixels.
[[nodiscard]] QFont uiFont(Script script, int pixelSize = kBodyPixelSize,
                           QFont::Weight weight = QFont::Normal);

/// Section titles: small bold capitals spaced apart in Latin script. Arabic
/// has no capitals and spacing breaks its joins, so it gets neither.
/// Turning the text into capitals is the caller's job.
[[nodiscard]] QFont sectionTitleFont(Script script);

/// The pairing code field: bold, larger and spaced apart so that the
/// cashier can compare it with the printed code character by character.
/// The code is Latin letters and digits in either language.
[[nodiscard]] QFont pairCodeFont();

} // namespace revodivi::ui::look
