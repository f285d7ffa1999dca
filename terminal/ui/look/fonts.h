#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

namespace revodivi::ui::look {

/// The bundled Plus Jakarta Sans and Noto Sans Arabic, registered under
/// family names of their own: a till may have another version of either
/// installed under its usual name, and Qt would then draw some weights with
/// the system's copy.
inline const QString kLatinFamily = QStringLiteral("Revodivi Plus Jakarta Sans");
inline const QString kArabicFamily = QStringLiteral("Revodivi Noto Sans Arabic");

/// Which family leads: the Latin face in English, the Arabic face in Arabic.
/// The other bundled face follows, and covers what the leading one lacks.
enum class Script { Latin, Arabic };

/// The Arabic face's line box, in ems above and below the baseline. The face
/// as shipped reserves 1.37 em above and 0.74 em below, room for the stacked
/// marks of every language it writes: an Arabic line of the register was
/// 65 % taller than the same line in English and showed half the basket.
/// The register's own texts reach 1.13 em above (the tanween over the alef
/// of "حالياً" in the boldest weight) and 0.51 em below (the kasratan of
/// "جارٍ"), so the face is registered with a box that holds exactly them (a
/// test keeps them inside; a text with marks stacked higher would be cut):
/// a line about a third taller than the Latin one, which the views'
/// tighter Arabic padding makes up for (verticalRoom in the views).
inline constexpr double kArabicAscent = 1.14;
inline constexpr double kArabicDescent = 0.52;

/// Text sizes in logical pixels.
inline constexpr int kBodyPixelSize = 13;
inline constexpr int kSmallPixelSize = 12;
inline constexpr int kCaptionPixelSize = 11;

/// Adds the bundled faces to the application's font database under the
/// names above, the Arabic ones with the line box above. Call once after the QApplication exists;
/// later calls do nothing. False when a bundled file could not be read; the
/// system fonts then stand in.
[[nodiscard]] bool registerBundledFonts();

/// The bundled families in the order the script wants them. Every character
/// the register writes itself, in either language, is in one of them (a
/// test holds the texts, currency symbols, digits and marks to that), so
/// the system fonts Qt would try after them are only reached by names and
/// titles that come from elsewhere.
[[nodiscard]] QStringList bundledFamilies(Script script);

/// The interface font: the bundled families in the order the script wants.
/// `pixelSize` is in logical pixels.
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
