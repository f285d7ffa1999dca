#include "terminal/ui/text/locale.h"

namespace revodivi::ui {

Locale localeFromStored(std::string_view stored) noexcept {
    return stored == "ar" ? Locale::Ar : Locale::En;
}

std::string_view localeWord(Locale locale) noexcept {
    return locale == Locale::Ar ? "ar" : "en";
}

Qt::LayoutDirection layoutDirection(Locale locale) noexcept {
    return locale == Locale::Ar ? Qt::RightToLeft : Qt::LeftToRight;
}

} // namespace revodivi::ui
