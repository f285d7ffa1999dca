#include "terminal/ui/look/fonts.h"

#include "terminal/ui/look/look_resources.h"

#include <QFontDatabase>
#include <QStringList>

#include <array>

namespace revodivi::ui::look {

namespace {

constexpr std::array kBundledFaces{
    "fonts/PlusJakartaSans-Regular.ttf", "fonts/PlusJakartaSans-SemiBold.ttf",
    "fonts/PlusJakartaSans-Bold.ttf",    "fonts/PlusJakartaSans-ExtraBold.ttf",
    "fonts/NotoSansArabic-Regular.ttf",  "fonts/NotoSansArabic-SemiBold.ttf",
    "fonts/NotoSansArabic-Bold.ttf",     "fonts/NotoSansArabic-ExtraBold.ttf",
};

QStringList familiesFor(Script script) {
    if (script == Script::Arabic)
        return {kArabicFamily, kLatinFamily};
    return {kLatinFamily, kArabicFamily};
}

} // namespace

bool registerBundledFonts() {
    static const bool allRegistered = [] {
        ensureLookResources();
        bool all = true;
        for (const char* face : kBundledFaces) {
            const QString path = lookResourcePath(QString::fromLatin1(face));
            all = QFontDatabase::addApplicationFont(path) >= 0 && all;
        }
        return all;
    }();
    return allRegistered;
}

QFont uiFont(Script script, int pixelSize, QFont::Weight weight) {
    QFont font;
    font.setFamilies(familiesFor(script));
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QFont sectionTitleFont(Script script) {
    QFont font = uiFont(script, kCaptionPixelSize, QFont::Bold);
    if (script == Script::Latin)
        font.setLetterSpacing(QFont::PercentageSpacing, 108);
    return font;
}

QFont pairCodeFont() {
    QFont font = uiFont(Script::Latin, 17, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
    return font;
}

} // namespace revodivi::ui::look
