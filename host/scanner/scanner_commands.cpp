#include "host/scanner/scanner_commands.h"

#include "host/commands/storage_task.h"
#include "host/scanner/scanner_platform.h"
#include "host/scanner/scanner_status.h"

#include <QCoroFuture>
#include <QUnhandledException>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>

namespace revodivi::host {

namespace {

QString describeFailedJob(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const QUnhandledException& unhandled) {
        if (unhandled.exception())
            return describeFailedJob(unhandled.exception());
    } catch (const std::exception& error) {
        return QStringLiteral("The scanner status task failed: %1")
            .arg(QString::fromLocal8Bit(error.what()));
    } catch (...) {
    }
    return QStringLiteral("The scanner status task failed with an unknown error");
}

CommandResult toCommandResult(std::expected<std::string, QString> status) {
    if (!status)
        return commandError(std::move(status.error()));
    return Json(std::move(*status));
}

} // namespace

QCoro::Task<CommandResult> getScannerStatus(std::shared_ptr<ScannerListener> listener,
                                            QThreadPool& pool) {
    QFuture<CommandResult> future = QtConcurrent::run(
        &pool, [listener] { return toCommandResult(listener->startScannerListener()); });
    // Awaited as a future without a value: the valued wait would read a
    // result that a failed job never delivered.
    std::exception_ptr failure;
    try {
        co_await qCoro(QFuture<void>(future)).waitForFinished();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return commandError(describeFailedJob(failure));
    if (future.isCanceled() || future.resultCount() == 0)
        co_return commandError(QStringLiteral("The scanner status task was cancelled"));
    co_return future.result();
}

QCoro::Task<CommandResult> requestScannerAccess(std::shared_ptr<ScannerListener> listener,
                                                std::shared_ptr<ScannerSettingsOpener> settings,
                                                QThreadPool& pool, bool openSettings) {
    CommandResult status = co_await getScannerStatus(std::move(listener), pool);
    if (!status)
        co_return status;
    if (openSettings && status->is_string() &&
        status->get<std::string>() == kScannerPermissionRequired) {
        if (auto opened = settings->openScannerPermissionSettings(); !opened)
            co_return commandError(std::move(opened.error()));
    }
    co_return status;
}

void addScannerCommands(CommandTable& table, std::shared_ptr<ScannerListener> listener,
                        std::shared_ptr<ScannerSettingsOpener> settings, QThreadPool& pool) {
    // The handlers are plain functions that hand copies of the shared
    // pointers to the coroutines, so a running call keeps its listener alive
    // even if the table goes away first.
    table.add({"get_scanner_status", {}, TaskHandler([listener, &pool](CommandArguments) {
                   return getScannerStatus(listener, pool);
               })});
    table.add({"request_scanner_access",
               {{"openSettings", ArgumentType::Boolean}},
               TaskHandler([listener, settings, &pool](CommandArguments arguments) {
                   return requestScannerAccess(listener, settings, pool,
                                               arguments.boolean("openSettings"));
               })});
}

void addScannerCommands(CommandTable& table, core::RevodiviState& state, EventBridge& events) {
    ScannerPlatform platform = defaultScannerPlatform();
    auto listener = std::make_shared<ScannerListener>(state, events, std::move(platform.taps),
                                                      std::move(platform.permission));
    addScannerCommands(table, std::move(listener), std::move(platform.settings), workerPool());
}

} // namespace revodivi::host
