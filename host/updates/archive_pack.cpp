#include "host/updates/archive_pack.h"

#include "host/updates/archive_extract.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

namespace revodivi::host {

namespace {

namespace fs = std::filesystem;

struct WriteArchiveDeleter {
    void operator()(archive* handle) const { archive_write_free(handle); }
};
struct EntryDeleter {
    void operator()(archive_entry* entry) const { archive_entry_free(entry); }
};

QString text(const fs::path& path) {
    return QString::fromLocal8Bit(path.c_str());
}

QString archiveFailure(archive* handle) {
    const char* message = archive_error_string(handle);
    return QStringLiteral("The archive could not be written: %1")
        .arg(message ? QString::fromLocal8Bit(message) : QStringLiteral("unknown error"));
}

/// Every path below `bundle`, parents before children, in name order so the
/// same bundle always gives the same archive layout.
std::expected<std::vector<fs::path>, QString> members(const fs::path& bundle) {
    std::vector<fs::path> paths;
    std::error_code error;
    for (auto entry = fs::recursive_directory_iterator(bundle, error);
         !error && entry != fs::recursive_directory_iterator(); entry.increment(error))
        paths.push_back(entry->path().lexically_relative(bundle));
    if (error)
        return std::unexpected(
            QStringLiteral("The bundle %1 cannot be read: %2")
                .arg(text(bundle), QString::fromLocal8Bit(error.message().c_str())));
    std::ranges::sort(paths);
    return paths;
}

std::expected<void, QString> writeMember(archive* writer, const fs::path& source,
                                         const fs::path& name, const fs::path& nameInBundle) {
    struct stat status {};
    if (::lstat(source.c_str(), &status) != 0)
        return std::unexpected(QStringLiteral("%1 cannot be read").arg(text(source)));

    const std::unique_ptr<archive_entry, EntryDeleter> entry(archive_entry_new());
    archive_entry_copy_stat(entry.get(), &status);
    archive_entry_set_pathname(entry.get(), name.c_str());
    archive_entry_set_uid(entry.get(), 0);
    archive_entry_set_gid(entry.get(), 0);
    archive_entry_set_nlink(entry.get(), 1);

    if (S_ISLNK(status.st_mode)) {
        std::error_code error;
        const fs::path target = fs::read_symlink(source, error);
        if (error || !linkTargetStaysInside(nameInBundle, target.native()))
            return std::unexpected(
                QStringLiteral("The link %1 leads out of the bundle").arg(text(source)));
        archive_entry_set_symlink(entry.get(), target.c_str());
        archive_entry_set_size(entry.get(), 0);
    } else if (S_ISDIR(status.st_mode)) {
        archive_entry_set_size(entry.get(), 0);
    } else if (!S_ISREG(status.st_mode)) {
        return std::unexpected(
            QStringLiteral("%1 is neither a file, a directory nor a link").arg(text(source)));
    }
    // No set-id bits in a published bundle.
    archive_entry_set_perm(entry.get(), status.st_mode & 0777);

    if (archive_write_header(writer, entry.get()) < ARCHIVE_WARN)
        return std::unexpected(archiveFailure(writer));
    if (S_ISREG(status.st_mode)) {
        std::ifstream input(source, std::ios::binary);
        std::array<char, 64 * 1024> buffer{};
        while (input) {
            input.read(buffer.data(), buffer.size());
            const std::streamsize got = input.gcount();
            if (got > 0 && archive_write_data(writer, buffer.data(), static_cast<size_t>(got)) < 0)
                return std::unexpected(archiveFailure(writer));
        }
        if (input.bad())
            return std::unexpected(QStringLiteral("%1 cannot be read").arg(text(source)));
    }
    return {};
}

} // namespace

std::expected<void, QString> packTarGz(const fs::path& bundle, const fs::path& output) {
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(bundle, error)))
        return std::unexpected(
            QStringLiteral("The bundle %1 is not a directory").arg(text(bundle)));
    fs::path normal = fs::absolute(bundle).lexically_normal();
    if (!normal.has_filename())
        normal = normal.parent_path();
    const fs::path bundleName = normal.filename();
    const auto paths = members(bundle);
    if (!paths)
        return std::unexpected(paths.error());

    const std::unique_ptr<archive, WriteArchiveDeleter> writer(archive_write_new());
    archive_write_add_filter_gzip(writer.get());
    archive_write_set_format_pax_restricted(writer.get());
    if (archive_write_open_filename(writer.get(), output.c_str()) != ARCHIVE_OK)
        return std::unexpected(archiveFailure(writer.get()));

    if (auto written = writeMember(writer.get(), bundle, bundleName, fs::path()); !written)
        return written;
    for (const fs::path& path : *paths) {
        if (auto written = writeMember(writer.get(), bundle / path, bundleName / path, path);
            !written)
            return written;
    }
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        return std::unexpected(archiveFailure(writer.get()));
    return {};
}

} // namespace revodivi::host
