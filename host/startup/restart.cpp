#include "host/startup/restart.h"

#include "host/commands/storage_task.h"

#include <QCoreApplication>
#include <QProcess>

namespace revodivi::host {

namespace {

constexpr int kStorageDrainMs = 10000;

} // namespace

std::expected<void, QString> restartApplication(OwnInstance& instance,
                                                const QStringList& arguments) {
    // A save still running on the pool must end before the new process can
    // take the lock and write the same documents.
    if (!workerPool().waitForDone(kStorageDrainMs))
        return std::unexpected(
            QStringLiteral("The terminal could not be relaunched while storage work is running"));
    instance.lock->release();
    if (QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments)) {
        QCoreApplication::exit(0);
        return {};
    }
    auto retaken = InstanceLock::tryAcquire(instance.appDataDir);
    if (retaken && retaken->first == InstanceLock::Outcome::Acquired)
        instance.lock = std::move(retaken->second);
    return std::unexpected(QStringLiteral("The terminal could not be relaunched"));
}

} // namespace revodivi::host
