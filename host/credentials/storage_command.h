#pragma once

#include "host/commands/command_table.h"
#include "host/commands/storage_task.h"

#include <QThreadPool>

#include <functional>

namespace revodivi::host {

/// A storage command: each call hands its blocking job to `pool` and answers
/// what the job answers ("Secure storage task failed" when the pool does not
/// deliver a result).
[[nodiscard]] inline TaskHandler
storageCommand(QThreadPool& pool, std::function<CommandResult(const CommandArguments&)> job) {
    return [&pool, job = std::move(job)](CommandArguments arguments) {
        return storageTask(pool,
                           [job, arguments = std::move(arguments)] { return job(arguments); });
    };
}

[[nodiscard]] inline CommandResult nullOrError(const std::expected<void, QString>& outcome) {
    if (!outcome)
        return commandError(outcome.error());
    return Json(nullptr);
}

} // namespace revodivi::host
