#include "host/platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>

#include <cerrno>
#include <cstring>

namespace revodivi::host {

namespace {

QString systemError(const char* what, int error) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

std::expected<std::pair<InstanceLock::Outcome, std::unique_ptr<InstanceLock>>, QString>
InstanceLock::tryAcquire(const QString& directory) {
    const QByteArray path =
        QDir(directory).filePath(QLatin1String(kInstanceLockFileName)).toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return std::unexpected(systemError("The instance lock file could not be opened", errno));
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return std::pair{Outcome::HeldElsewhere, std::unique_ptr<InstanceLock>()};
        return std::unexpected(systemError("The instance lock could not be taken", error));
    }
    return std::pair{Outcome::Acquired, std::unique_ptr<InstanceLock>(new InstanceLock(fd))};
}

InstanceLock::~InstanceLock() {
    release();
}

void InstanceLock::release() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace revodivi::host
