#pragma once

#include "core/guarded.h"
#include "host/credentials/secret_store.h"

#include <QString>

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace revodivi::host {

inline constexpr auto kOfflineQueueFile = "offline-queue.velto";
inline constexpr auto kOfferAttemptsFile = "offer-attempts.velto";
inline constexpr auto kRegisterDraftFile = "register-draft.velto";

inline constexpr auto kQueueStorageUnavailable = "Queue storage is unavailable";
inline constexpr auto kInvalidOfflineQueue = "Invalid offline queue";
inline constexpr auto kOfflineQueueCorrupted = "Offline queue is corrupted";
inline constexpr auto kOfflineQueueNotUtf8 = "Offline queue is not valid UTF-8";
inline constexpr std::size_t kMaxDocumentBytes = 5'000'000;

/// Serialises every load and save of the documents, keychain access
/// included. An operation that fails by throwing while holding it leaves it
/// unusable: the files or the key may be half-handled, so every later call
/// is refused until the application restarts.
using QueueIo = core::Guarded<std::monostate>;

/// QUEUE_IO, the one lock of the process.
[[nodiscard]] QueueIo& queueIo();

/// The document's path in `appDataDir`, creating the directory and any
/// missing parents first.
[[nodiscard]] std::expected<std::filesystem::path, QString>
encryptedPath(const QString& appDataDir, std::string_view fileName);

/// The three documents of the terminal, encrypted under the key held in the
/// keychain and written atomically. Each call reads the key afresh; neither
/// the key nor any text is kept between calls.
class EncryptedDocuments {
public:
    EncryptedDocuments(QString appDataDir, SecretStore& secrets, QueueIo& lock = queueIo())
        : m_appDataDir(std::move(appDataDir))
        , m_secrets(&secrets)
        , m_lock(&lock) {}

    /// The document text; "[]" when the file does not exist (no key and no
    /// file is created then).
    [[nodiscard]] std::expected<std::string, QString>
    loadEncrypted(std::string_view fileName) const;

    /// Encrypts and writes `text`, which must be one JSON array of at most
    /// 5,000,000 bytes; it is stored exactly as given.
    [[nodiscard]] std::expected<void, QString> saveEncrypted(std::string_view fileName,
                                                             std::string_view text) const;

private:
    std::expected<std::string, QString> loadHoldingLock(std::string_view fileName) const;
    std::expected<void, QString> saveHoldingLock(std::string_view fileName,
                                                 std::string_view text) const;

    QString m_appDataDir;
    SecretStore* m_secrets;
    QueueIo* m_lock;
    /// The sealed bytes of the last save, whose storage the next one reuses
    /// (only ciphertext stays in it). Shared by copies, as commands copy
    /// their documents into every call; touched only while holding the lock.
    std::shared_ptr<std::string> m_sealed = std::make_shared<std::string>();
};

} // namespace revodivi::host
