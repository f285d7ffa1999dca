#include "host/updates/tool/publish_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace revodivi::host::release {

namespace {

namespace fs = std::filesystem;

QString failure(const char* call, const fs::path& path, int error) {
    return QStringLiteral("%1 of %2 failed: %3")
        .arg(QLatin1String(call), QString::fromLocal8Bit(path.c_str()),
             QString::fromLocal8Bit(std::strerror(error)));
}

/// Closes the descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int descriptor)
        : m_descriptor(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }

    [[nodiscard]] int get() const { return m_descriptor; }
    [[nodiscard]] bool valid() const { return m_descriptor >= 0; }
    /// Closes now and reports the result (a deferred write error can
    /// surface here).
    [[nodiscard]] int close() {
        const int result = ::close(m_descriptor);
        m_descriptor = -1;
        return result;
    }

private:
    int m_descriptor;
};

/// To the storage device itself: where the platform has F_FULLFSYNC, fsync
/// alone only reaches the drive's cache.
int fullFlush(int descriptor) {
#ifdef F_FULLFSYNC
    return ::fcntl(descriptor, F_FULLFSYNC);
#else
    return ::fsync(descriptor);
#endif
}

std::expected<void, QString> flushOpened(const fs::path& path, int flags) {
    Descriptor handle(::open(path.c_str(), flags | O_CLOEXEC));
    if (!handle.valid())
        return std::unexpected(failure("open", path, errno));
    if (fullFlush(handle.get()) != 0)
        return std::unexpected(failure("flush", path, errno));
    if (handle.close() != 0)
        return std::unexpected(failure("close", path, errno));
    return {};
}

std::expected<void, QString> writeAll(int descriptor, std::string_view bytes,
                                      const fs::path& path) {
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

} // namespace

std::expected<void, QString> flushFile(const fs::path& path) {
    return flushOpened(path, O_RDONLY);
}

std::expected<void, QString> flushDirectory(const fs::path& directory) {
    return flushOpened(directory, O_RDONLY | O_DIRECTORY);
}

std::expected<void, QString> moveWithoutReplacing(const fs::path& from, const fs::path& to) {
    std::error_code error;
    if (fs::exists(fs::symlink_status(to, error)))
        return std::unexpected(failure("rename", from, EEXIST));
    if (::rename(from.c_str(), to.c_str()) != 0)
        return std::unexpected(failure("rename", from, errno));
    return {};
}

std::expected<fs::path, QString> writeSibling(const fs::path& path, std::string_view bytes) {
    std::string name = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
    Descriptor file(::mkstemp(name.data()));
    if (!file.valid())
        return std::unexpected(failure("mkstemp", name, errno));
    const fs::path sibling(name);
    const auto written = [&]() -> std::expected<void, QString> {
        if (::fchmod(file.get(), S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH) != 0)
            return std::unexpected(failure("chmod", sibling, errno));
        if (auto all = writeAll(file.get(), bytes, sibling); !all)
            return all;
        if (fullFlush(file.get()) != 0)
            return std::unexpected(failure("flush", sibling, errno));
        if (file.close() != 0)
            return std::unexpected(failure("close", sibling, errno));
        return {};
    }();
    if (!written) {
        ::unlink(name.c_str());
        return std::unexpected(written.error());
    }
    return sibling;
}

std::expected<void, QString> replaceWith(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0)
        return std::unexpected(failure("rename", from, errno));
    return {};
}

PublishedFiles::~PublishedFiles() {
    for (const fs::path& path : m_paths)
        ::unlink(path.c_str());
}

} // namespace revodivi::host::release
