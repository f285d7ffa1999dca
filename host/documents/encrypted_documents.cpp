#include "host/documents/encrypted_documents.h"

#include "core/json_text.h"
#include "core/utf8.h"
#include "host/documents/atomic_write.h"
#include "host/documents/document_cipher.h"
#include "host/documents/queue_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace revodivi::host {

namespace {

QString fileFailure(const char* call, const std::filesystem::path& path, int error) {
    return QStringLiteral("%1 of %2 failed: %3")
        .arg(QLatin1String(call), QString::fromStdString(path.string()),
             QString::fromLocal8Bit(std::strerror(error)));
}

std::expected<std::string, QString> readWholeFile(const std::filesystem::path& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return std::unexpected(fileFailure("open", path, errno));
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        const int error = errno;
        ::close(descriptor);
        return std::unexpected(fileFailure("stat", path, error));
    }
    // One byte more than the file's size, so reaching its end needs no
    // second allocation; a file that grew meanwhile is still read to its end.
    std::string bytes;
    bytes.resize(static_cast<std::size_t>(status.st_size) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t got = ::read(descriptor, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(descriptor);
            return std::unexpected(fileFailure("read", path, error));
        }
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    ::close(descriptor);
    bytes.resize(filled);
    return bytes;
}

/// A buffer that held a document much larger than the one now saved gives
/// its memory back, so the one kept between saves follows the queue down.
void releaseIfOversized(std::string& buffer, std::size_t documentSize) {
    constexpr std::size_t kAlwaysKept = 256 * 1024;
    if (buffer.capacity() > kAlwaysKept && buffer.capacity() / 2 > documentSize)
        std::string().swap(buffer);
}

} // namespace

QueueIo& queueIo() {
    static QueueIo lock;
    return lock;
}

std::expected<std::filesystem::path, QString> encryptedPath(const QString& appDataDir,
                                                            std::string_view fileName) {
    if (appDataDir.isEmpty())
        return std::unexpected(
            QStringLiteral("The application data directory could not be resolved"));
    const std::filesystem::path directory(appDataDir.toStdString());
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error)
        return std::unexpected(
            QStringLiteral("The application data directory %1 could not be created: %2")
                .arg(appDataDir, QString::fromStdString(error.message())));
    return directory / fileName;
}

std::expected<std::string, QString>
EncryptedDocuments::loadEncrypted(std::string_view fileName) const {
    auto answer = m_lock->with([&](std::monostate&) { return loadHoldingLock(fileName); });
    if (!answer)
        return std::unexpected(QString::fromLatin1(kQueueStorageUnavailable));
    return std::move(*answer);
}

std::expected<void, QString> EncryptedDocuments::saveEncrypted(std::string_view fileName,
                                                               std::string_view text) const {
    auto answer = m_lock->with([&](std::monostate&) { return saveHoldingLock(fileName, text); });
    if (!answer)
        return std::unexpected(QString::fromLatin1(kQueueStorageUnavailable));
    return *answer;
}

std::expected<std::string, QString>
EncryptedDocuments::loadHoldingLock(std::string_view fileName) const {
    auto path = encryptedPath(m_appDataDir, fileName);
    if (!path)
        return std::unexpected(path.error());
    // Only a document that does not exist is empty. Answering "[]" for one
    // that exists but cannot be examined would have the next save replace
    // the unsent sales in it.
    struct stat status {};
    if (::stat(path->c_str(), &status) != 0) {
        if (errno == ENOENT)
            return std::string("[]");
        return std::unexpected(fileFailure("stat", *path, errno));
    }

    auto file = readWholeFile(*path);
    if (!file)
        return file;
    if (!hasDocumentHeader(*file))
        return std::unexpected(QString::fromLatin1(kOfflineQueueCorrupted));
    auto key = queueKey(*m_secrets);
    if (!key)
        return std::unexpected(key.error());
    auto text = openDocument(*key, std::move(*file));
    if (!text)
        return text;
    if (!core::isValidUtf8(*text))
        return std::unexpected(QString::fromLatin1(kOfflineQueueNotUtf8));
    return text;
}

std::expected<void, QString> EncryptedDocuments::saveHoldingLock(std::string_view fileName,
                                                                 std::string_view text) const {
    if (text.size() > kMaxDocumentBytes || !core::isOneJsonArray(text))
        return std::unexpected(QString::fromLatin1(kInvalidOfflineQueue));
    // The key is wiped as soon as the document is sealed, before the slow
    // part of the write.
    {
        auto key = queueKey(*m_secrets);
        if (!key)
            return std::unexpected(key.error());
        if (auto sealed = sealDocumentInto(*key, text, *m_sealed); !sealed)
            return sealed;
    }
    auto path = encryptedPath(m_appDataDir, fileName);
    if (!path)
        return std::unexpected(path.error());
    auto written = atomicWrite(*path, *m_sealed);
    releaseIfOversized(*m_sealed, text.size());
    return written;
}

} // namespace revodivi::host
