#include "host/commands/storage_task.h"

#include <QCoroSignal>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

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

QCoro::Task<CommandResult> storageTask(QThreadPool& pool, std::function<CommandResult()> job) {
    const auto failed = [] { return commandError(QString::fromLatin1(kStorageTaskFailed)); };
    QFuture<CommandResult> future =
        QtConcurrent::run(&pool, [job = std::move(job), failed]() -> CommandResult {
            try {
                return job();
            } catch (...) {
                return failed();
            }
        });
    QFutureWatcher<CommandResult> watcher;
    watcher.setFuture(future);
    // The watcher reports through this thread's event loop, so a finish after
    // this check still reaches the awaited signal.
    if (!future.isFinished())
        co_await qCoro(&watcher, &QFutureWatcher<CommandResult>::finished);
    if (future.isCanceled() || future.resultCount() == 0)
        co_return failed();
    co_return future.result();
}

} // namespace revodivi::host
