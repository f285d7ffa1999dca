#include "host/commands/storage_task.h"

#include <gtest/gtest.h>

#include <QThread>

#include <stdexcept>

namespace revodivi::host {
namespace {

TEST(StorageTask, JobAnswerIsTheCommandAnswer) {
    const CommandResult value =
        QCoro::waitFor(storageTask([] { return CommandResult(Json("[]")); }));
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, Json("[]"));

    const CommandResult failure = QCoro::waitFor(
        storageTask([] { return commandError(QStringLiteral("Invalid offline queue")); }));
    ASSERT_FALSE(failure.has_value());
    EXPECT_EQ(failure.error(), QStringLiteral("Invalid offline queue"));
}

TEST(StorageTask, RunsOffTheCallersThread) {
    QThread* caller = QThread::currentThread();
    QThread* worker = nullptr;
    (void)QCoro::waitFor(storageTask([&worker] {
        worker = QThread::currentThread();
        return CommandResult();
    }));
    ASSERT_NE(worker, nullptr);
    EXPECT_NE(worker, caller);
}

TEST(StorageTask, ThrownJobAnswersTheFixedText) {
    for (auto job : std::vector<std::function<CommandResult()>>{
             []() -> CommandResult { throw std::runtime_error("disk on fire"); },
             []() -> CommandResult { throw 42; }}) {
        const CommandResult answer = QCoro::waitFor(storageTask(job));
        ASSERT_FALSE(answer.has_value());
        EXPECT_EQ(answer.error(), QStringLiteral("Secure storage task failed"));
    }
}

} // namespace
} // namespace revodivi::host
