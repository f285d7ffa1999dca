#pragma once

#include <QString>

#include <expected>
#include <memory>

namespace revodivi::host {

inline constexpr auto kInstanceLockFileName = "revodivi-instance.lock";

/// The single-instance lock: an exclusive advisory lock on
/// "revodivi-instance.lock", held by the open file for the life of the
/// process (or until release()). The file's content is never read or written
/// and the file is never deleted.
class InstanceLock {
public:
    enum class Outcome { Acquired, HeldElsewhere };

    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    /// Opens (creating, never truncating) and tries to lock without waiting.
    /// HeldElsewhere leaves no lock object behind; every other failure is an
    /// error text.
    [[nodiscard]] static std::expected<std::pair<Outcome, std::unique_ptr<InstanceLock>>, QString>
    tryAcquire(const QString& directory);

    /// Closes the file now, so a relaunched process can take the lock before
    /// this one has finished exiting.
    void release();

private:
    explicit InstanceLock(int fd)
        : m_fd(fd) {}
    int m_fd = -1;
};

} // namespace revodivi::host
