#pragma once

#include <QCoroTask>

#include <utility>

namespace revodivi::core {

/// Starts a flow whose outcome nobody awaits: it runs on its own to its end.
/// A QCoro task that is dropped unawaited keeps running; naming that here
/// keeps the intent visible at every call.
template <typename T> void launchDetached(QCoro::Task<T>&& task) {
    QCoro::Task<T> detached = std::move(task);
}

} // namespace revodivi::core
