#pragma once

#include "terminal/ui/look/fonts.h"

namespace revodivi::ui::look {

/// Gives the running application the register's look: the bundled fonts,
/// the palette, the font for `script` and the style sheet. Call once after
/// the QApplication exists. False when a bundled font could not be loaded
/// (the system fonts stand in).
[[nodiscard]] bool applyApplicationLook(Script script);

/// On a language switch: the application font with the other family first.
void applyApplicationFont(Script script);

} // namespace revodivi::ui::look
