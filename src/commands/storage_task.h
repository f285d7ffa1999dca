#pragma once

#include "src/commands/command_result.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>

namespace revodivi::host {

inline constexpr auto kStorageTaskFailed = "Secure storage task failed";

/// The blocking worker pool: keychain and file work never runs on the GUI
/// thread or on the thread of a command's task.
QThreadPool& workerPool();

/// Runs one blocking job on `pool` and awaits it. The job's own answer is the
/// command's answer; a job that throws, or that the pool cancels before it
/// ran, answers "Secure storage task failed".
[[nodiscard]] inline QCoro::Task<CommandResult> storageTask(QThreadPool& pool,
                                                            std::function<CommandResult()> job) {
    QFuture<CommandResult> future = QtConcurrent::run(&pool, std::move(job));
    co_await qCoro(future).waitForFinished();
    if (future.isCanceled() || future.resultCount() == 0)
        co_return commandError(QString::fromLatin1(kStorageTaskFailed));
    try {
        co_return future.result();
    } catch (...) {
        co_return commandError(QString::fromLatin1(kStorageTaskFailed));
    }
}

[[nodiscard]] inline QCoro::Task<CommandResult> storageTask(std::function<CommandResult()> job) {
    return storageTask(workerPool(), std::move(job));
}

} // namespace revodivi::host
