#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>

#include <functional>
#include <memory>

namespace revodivi::state {

/// Runs asynchronous operations one after another: each starts only after
/// the one before it has finished, whatever its outcome. An operation's
/// result (or failure) goes to its own caller alone.
class SerialChain {
public:
    template <typename Result>
    [[nodiscard]] QCoro::Task<Result> enqueue(std::function<QCoro::Task<Result>()> operation) {
        const QFuture<void> previous = m_tail;
        auto finished = std::make_shared<QPromise<void>>();
        finished->start();
        m_tail = finished->future();
        const Finisher finisher{finished};
        if (previous.isValid() && !previous.isFinished())
            co_await previous;
        co_return co_await operation();
    }

    /// Completes once every operation queued before this call has finished.
    [[nodiscard]] QCoro::Task<void> drain() const {
        const QFuture<void> tail = m_tail;
        if (tail.isValid() && !tail.isFinished())
            co_await tail;
    }

private:
    /// Releases the next operation however this one ends, exceptions included.
    struct Finisher {
        std::shared_ptr<QPromise<void>> promise;
        ~Finisher() { promise->finish(); }
    };

    QFuture<void> m_tail;
};

} // namespace revodivi::state
