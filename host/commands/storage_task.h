#pragma once

#include "host/commands/command_result.h"

#include <QCoroTask>
#include <QThreadPool>

#include <functional>

namespace revodivi::host {

inline constexpr auto kStorageTaskFailed = "Secure storage task failed";

/// The blocking worker pool: keychain and file work never runs on the GUI
/// thread or on the thread of a command's task.
QThreadPool& workerPool();

/// Runs one blocking job on `pool` and awaits it. The job's own answer is the
/// command's answer; a job that throws, or whose result the pool does not
/// deliver, answers "Secure storage task failed".
[[nodiscard]] QCoro::Task<CommandResult> storageTask(QThreadPool& pool,
                                                     std::function<CommandResult()> job);

[[nodiscard]] inline QCoro::Task<CommandResult> storageTask(std::function<CommandResult()> job) {
    return storageTask(workerPool(), std::move(job));
}

} // namespace revodivi::host
