#include "host/documents/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace revodivi::host {

namespace {

QString failure(const char* call, const std::filesystem::path& path, int error) {
    return QStringLiteral("%1 of %2 failed: %3")
        .arg(QLatin1String(call), QString::fromStdString(path.string()),
             QString::fromLocal8Bit(std::strerror(error)));
}

/// Closes the descriptor on every path out of a step.
class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor)
        : m_descriptor(descriptor) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }

    [[nodiscard]] int get() const { return m_descriptor; }
    [[nodiscard]] bool valid() const { return m_descriptor >= 0; }

    /// Closes now and reports the result (a deferred write error can surface
    /// here).
    [[nodiscard]] int close() {
        const int result = ::close(m_descriptor);
        m_descriptor = -1;
        return result;
    }

private:
    int m_descriptor;
};

/// Flushes to the storage device itself: where the platform has
/// F_FULLFSYNC, fsync alone only reaches the drive's cache.
int fullFlush(int descriptor) {
#ifdef F_FULLFSYNC
    return ::fcntl(descriptor, F_FULLFSYNC);
#else
    return ::fsync(descriptor);
#endif
}

std::expected<void, QString> writeAll(int descriptor, std::string_view bytes,
                                      const std::filesystem::path& path) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(failure("write", path, errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

std::expected<void, QString> flushDirectory(const std::filesystem::path& directory) {
    FileDescriptor handle(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!handle.valid())
        return std::unexpected(failure("open", directory, errno));
    if (fullFlush(handle.get()) != 0)
        return std::unexpected(failure("flush", directory, errno));
    if (handle.close() != 0)
        return std::unexpected(failure("close", directory, errno));
    return {};
}

} // namespace

std::filesystem::path pendingPath(const std::filesystem::path& path) {
    std::filesystem::path pending = path;
    pending.replace_extension("pending");
    return pending;
}

std::expected<void, QString> atomicWrite(const std::filesystem::path& path,
                                         std::string_view bytes) {
    const std::filesystem::path pending = pendingPath(path);
    {
        FileDescriptor file(
            ::open(pending.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR));
        if (!file.valid())
            return std::unexpected(failure("open", pending, errno));
        if (auto written = writeAll(file.get(), bytes, pending); !written)
            return written;
        if (fullFlush(file.get()) != 0)
            return std::unexpected(failure("flush", pending, errno));
        if (file.close() != 0)
            return std::unexpected(failure("close", pending, errno));
    }
    if (::rename(pending.c_str(), path.c_str()) != 0)
        return std::unexpected(failure("rename", pending, errno));
    if (path.has_parent_path())
        return flushDirectory(path.parent_path());
    return {};
}

} // namespace revodivi::host
