#pragma once

#include <QString>

namespace revodivi::ui::look {

/// Makes the bundled fonts, icons and logo readable. The resources live in
/// a static library, whose self-registering object the linker would drop, so
/// every reader calls this first; only the first call does anything.
void ensureLookResources();

/// The resource path of a bundled file, e.g. "icons/x.svg".
[[nodiscard]] QString lookResourcePath(const QString& relativePath);

} // namespace revodivi::ui::look
