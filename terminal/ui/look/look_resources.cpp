#include "terminal/ui/look/look_resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares a function of the global namespace, so it cannot
// be used inside ours.
static void initLookResources() {
    Q_INIT_RESOURCE(look);
}

namespace revodivi::ui::look {

void ensureLookResources() {
    static const bool initialised = [] {
        initLookResources();
        return true;
    }();
    (void)initialised;
}

QString lookResourcePath(const QString& relativePath) {
    return QStringLiteral(":/revodivi/look/") + relativePath;
}

} // namespace revodivi::ui::look
