#include "host/documents/storage_faults.h"

#include <QString>
#include <QtGlobal>

namespace revodivi::host {

StorageFaults StorageFaults::fromEnvironment() {
#ifdef REVODIVI_DEVELOPMENT
    const QString asked = qEnvironmentVariable("REVODIVI_STORAGE_FAULT");
    return StorageFaults{.failDraftClear = asked == QLatin1String("fail-draft-clear"),
                         .killAfterQueueSave = asked == QLatin1String("kill-after-queue-save")};
#else
    return {};
#endif
}

} // namespace revodivi::host
