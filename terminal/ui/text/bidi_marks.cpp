#include "terminal/ui/text/bidi_marks.h"

namespace revodivi::ui {

QString leftToRight(Locale locale, const QString& figure) {
    if (locale != Locale::Ar)
        return figure;
    return kLeftToRightMark + figure + kLeftToRightMark;
}

QString localeLine(Locale locale, const QString& line) {
    if (locale != Locale::Ar)
        return line;
    return kRightToLeftMark + line;
}

} // namespace revodivi::ui
