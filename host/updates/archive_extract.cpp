#include "host/updates/archive_extract.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <system_error>
#include <variant>
#include <vector>

namespace revodivi::host {

namespace {

namespace fs = std::filesystem;

struct ReadArchiveDeleter {
    void operator()(archive* handle) const { archive_read_free(handle); }
};
struct WriteArchiveDeleter {
    void operator()(archive* handle) const { archive_write_free(handle); }
};
using ReadArchive = std::unique_ptr<archive, ReadArchiveDeleter>;
using WriteArchive = std::unique_ptr<archive, WriteArchiveDeleter>;

/// An archive in memory or in a file.
using ArchiveSource = std::variant<QByteArrayView, fs::path>;

/// Directories and files first, then hard links (while no symbolic link
/// exists that they could be resolved through), then symbolic links.
enum class Pass { Content, HardLinks, SymbolicLinks };

QString archiveFailure(archive* handle, const QString& what) {
    const char* text = archive_error_string(handle);
    return QStringLiteral("%1: %2").arg(what, text ? QString::fromLocal8Bit(text)
                                                   : QStringLiteral("unknown error"));
}

QString refused(std::string_view name, const char* why) {
    return QStringLiteral("The update archive member \"%1\" was refused: %2")
        .arg(QString::fromLocal8Bit(name.data(), static_cast<qsizetype>(name.size())),
             QLatin1String(why));
}

std::vector<std::string_view> pathParts(std::string_view text) {
    std::vector<std::string_view> parts;
    while (!text.empty()) {
        const std::size_t slash = text.find('/');
        parts.push_back(text.substr(0, slash));
        if (slash == std::string_view::npos)
            break;
        text.remove_prefix(slash + 1);
    }
    return parts;
}

bool isInside(const fs::path& root, const fs::path& candidate) {
    auto rootPart = root.begin();
    auto candidatePart = candidate.begin();
    for (; rootPart != root.end(); ++rootPart, ++candidatePart) {
        if (candidatePart == candidate.end() || *rootPart != *candidatePart)
            return false;
    }
    return true;
}

/// Checks every symbolic link as the kernel resolves it, through the other
/// links of the tree; text alone cannot see a chain that climbs out.
std::expected<void, QString> linksStayInside(const fs::path& root) {
    std::error_code error;
    for (auto entry = fs::recursive_directory_iterator(root, error);
         !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
        if (!entry->is_symlink(error))
            continue;
        const fs::path target = fs::read_symlink(entry->path(), error);
        if (error)
            break;
        std::error_code resolveError;
        const fs::path resolved =
            fs::weakly_canonical(entry->path().parent_path() / target, resolveError);
        if (resolveError || !isInside(root, resolved))
            return std::unexpected(
                refused(entry->path().lexically_relative(root).string(), "the link leads outside"));
    }
    if (error)
        return std::unexpected(QStringLiteral("The unpacked update could not be checked: %1")
                                   .arg(QString::fromLocal8Bit(error.message().c_str())));
    return {};
}

std::expected<void, QString> checkMember(archive_entry* entry, const fs::path& member) {
    const char* name = archive_entry_pathname(entry);
    const mode_t type = archive_entry_filetype(entry);
    if (const char* hardLink = archive_entry_hardlink(entry)) {
        const auto target = safeMemberPath(hardLink);
        if (!target || target->empty())
            return std::unexpected(refused(name, "the hard link leads outside"));
        return {};
    }
    if (type == AE_IFLNK) {
        const char* target = archive_entry_symlink(entry);
        if (!target || !linkTargetStaysInside(member, target))
            return std::unexpected(refused(name, "the link leads outside"));
        return {};
    }
    if (type != AE_IFREG && type != AE_IFDIR)
        return std::unexpected(refused(name, "only files, directories and links are allowed"));
    return {};
}

Pass passOf(archive_entry* entry) {
    if (archive_entry_hardlink(entry))
        return Pass::HardLinks;
    if (archive_entry_filetype(entry) == AE_IFLNK)
        return Pass::SymbolicLinks;
    return Pass::Content;
}

std::expected<void, QString> copyData(archive* reader, archive* writer) {
    while (true) {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF)
            return {};
        if (status < ARCHIVE_WARN)
            return std::unexpected(
                archiveFailure(reader, QStringLiteral("The update archive is damaged")));
        if (archive_write_data_block(writer, block, size, offset) < ARCHIVE_WARN)
            return std::unexpected(
                archiveFailure(writer, QStringLiteral("The update could not be unpacked")));
    }
}

int openSource(archive* reader, const ArchiveSource& source) {
    constexpr size_t kBlockBytes = 64 * 1024;
    if (const auto* file = std::get_if<fs::path>(&source))
        return archive_read_open_filename(reader, file->c_str(), kBlockBytes);
    const QByteArrayView bytes = std::get<QByteArrayView>(source);
    return archive_read_open_memory(reader, bytes.data(), static_cast<size_t>(bytes.size()));
}

std::expected<void, QString> extractPass(const ArchiveSource& source, const fs::path& root,
                                         Pass pass) {
    const ReadArchive reader(archive_read_new());
    const WriteArchive writer(archive_write_disk_new());
    if (!reader || !writer)
        return std::unexpected(QStringLiteral("The update could not be unpacked: out of memory"));
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    // No owners and no set-id bits from the archive; the umask applies.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME |
                                                     ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                     ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    if (openSource(reader.get(), source) != ARCHIVE_OK)
        return std::unexpected(
            archiveFailure(reader.get(), QStringLiteral("The update archive cannot be read")));

    archive_entry* entry = nullptr;
    while (true) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status < ARCHIVE_WARN)
            return std::unexpected(
                archiveFailure(reader.get(), QStringLiteral("The update archive is damaged")));

        const char* name = archive_entry_pathname(entry);
        const auto member = safeMemberPath(name ? name : "");
        if (!member)
            return std::unexpected(refused(name ? name : "", "the path leads outside"));
        if (pass == Pass::Content) {
            if (auto checked = checkMember(entry, *member); !checked)
                return checked;
        }
        if (member->empty() || passOf(entry) != pass)
            continue;

        archive_entry_set_pathname(entry, (root / *member).c_str());
        if (const char* hardLink = archive_entry_hardlink(entry))
            archive_entry_set_hardlink(entry, (root / *safeMemberPath(hardLink)).c_str());
        if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN)
            return std::unexpected(
                archiveFailure(writer.get(), QStringLiteral("The update could not be unpacked")));
        if (archive_entry_size(entry) > 0) {
            if (auto copied = copyData(reader.get(), writer.get()); !copied)
                return copied;
        }
        if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN)
            return std::unexpected(
                archiveFailure(writer.get(), QStringLiteral("The update could not be unpacked")));
    }
    if (archive_write_close(writer.get()) < ARCHIVE_WARN)
        return std::unexpected(
            archiveFailure(writer.get(), QStringLiteral("The update could not be unpacked")));
    return {};
}

} // namespace

std::optional<fs::path> safeMemberPath(std::string_view name) {
    if (name.starts_with('/'))
        return std::nullopt;
    fs::path path;
    for (const std::string_view part : pathParts(name)) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return std::nullopt;
        path /= fs::path(std::string(part));
    }
    return path;
}

bool linkTargetStaysInside(const fs::path& linkPath, std::string_view target) {
    if (target.empty() || target.starts_with('/'))
        return false;
    std::ptrdiff_t depth = std::distance(linkPath.begin(), linkPath.end()) - 1;
    for (const std::string_view part : pathParts(target)) {
        if (part.empty() || part == ".")
            continue;
        depth += part == ".." ? -1 : 1;
        if (depth < 0)
            return false;
    }
    return true;
}

namespace {

std::expected<void, QString> extract(const ArchiveSource& source, const fs::path& destination) {
    std::error_code error;
    const fs::path root = fs::canonical(destination, error);
    if (error)
        return std::unexpected(QStringLiteral("The update cannot be unpacked into %1: %2")
                                   .arg(QString::fromStdString(destination.string()),
                                        QString::fromLocal8Bit(error.message().c_str())));
    for (const Pass pass : {Pass::Content, Pass::HardLinks, Pass::SymbolicLinks}) {
        if (auto done = extractPass(source, root, pass); !done)
            return done;
    }
    return linksStayInside(root);
}

} // namespace

std::expected<void, QString> extractTarGz(QByteArrayView archive, const fs::path& destination) {
    return extract(ArchiveSource(archive), destination);
}

std::expected<void, QString> extractTarGzFile(const fs::path& archive,
                                              const fs::path& destination) {
    return extract(ArchiveSource(archive), destination);
}

} // namespace revodivi::host
