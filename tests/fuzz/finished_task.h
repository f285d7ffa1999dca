#pragma once

#include "fuzz_check.h"

#include <QCoroTask>

#include <optional>
#include <utility>

namespace revodivi::fuzz {

/// The result of a task whose awaited work all finishes at once, as over the
/// in-memory host: QCoro tasks start eagerly, so it is there on return. No
/// event loop runs, and a task that would wait for one fails the check.
template <typename T> T finishedResult(QCoro::Task<T>&& task) {
    std::optional<T> result;
    const auto collect = [](QCoro::Task<T> running, std::optional<T>& into) -> QCoro::Task<> {
        into.emplace(co_await std::move(running));
    };
    static_cast<void>(collect(std::move(task), result));
    FUZZ_CHECK(result.has_value());
    return std::move(*result);
}

} // namespace revodivi::fuzz
