#include "src/commands/storage_task.h"

namespace revodivi::host {

QThreadPool& workerPool() {
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool;
        created->setObjectName(QStringLiteral("revodivi-worker-pool"));
        created->setMaxThreadCount(4);
        return created;
    }();
    return *pool;
}

} // namespace revodivi::host
