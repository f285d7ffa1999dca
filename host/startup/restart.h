#pragma once

#include "host/startup/instance_startup.h"

#include <QStringList>

namespace revodivi::host {

/// Relaunches this executable with `arguments` and asks the event loop to end
/// this process. Storage work still on the pool finishes first, then the
/// lock is released: the new process must find it free, or it would take
/// itself for a second instance and quit. When the launch fails, the lock is
/// taken back and the cause answered.
[[nodiscard]] std::expected<void, QString> restartApplication(OwnInstance& instance,
                                                              const QStringList& arguments);

} // namespace revodivi::host
