#include "terminal/ui/look/application_look.h"

#include "terminal/ui/look/palette.h"
#include "terminal/ui/look/style_sheet.h"

#include <QApplication>

namespace revodivi::ui::look {

bool applyApplicationLook(Script script) {
    const bool fontsLoaded = registerBundledFonts();
    QApplication::setPalette(applicationPalette());
    applyApplicationFont(script);
    qApp->setStyleSheet(registerStyleSheet());
    return fontsLoaded;
}

void applyApplicationFont(Script script) {
    // Restyling every widget is the dearest step of start-up; the register
    // asks again for the font it already has at start and on every redraw
    // of the locale.
    const QFont font = uiFont(script);
    if (QApplication::font() == font && QApplication::font().families() == font.families())
        return;
    QApplication::setFont(font);
    // A widget whose rules set a size or weight holds a font of its own,
    // families included; applying the rules again rebuilds it from the new
    // application font.
    if (!qApp->styleSheet().isEmpty())
        qApp->setStyleSheet(qApp->styleSheet());
}

} // namespace revodivi::ui::look
