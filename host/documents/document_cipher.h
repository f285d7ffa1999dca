#pragma once

#include "host/credentials/secret_bytes.h"

#include <QString>

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace revodivi::host {

/// A document file: "VQ1", a 24-byte nonce, then the XChaCha20-Poly1305
/// ciphertext of the text with its 16-byte tag (no associated data).
inline constexpr std::string_view kDocumentMagic = "VQ1";
inline constexpr std::size_t kDocumentNonceBytes = 24;
inline constexpr std::size_t kDocumentTagBytes = 16;
inline constexpr std::size_t kDocumentHeaderBytes = kDocumentMagic.size() + kDocumentNonceBytes;

inline constexpr auto kFailedToEncrypt = "Failed to encrypt offline queue";
inline constexpr auto kCouldNotDecrypt = "Offline queue could not be decrypted";

/// Fills `file` with the file bytes for `text` under a fresh random nonce,
/// reusing its storage: a buffer kept between saves has its pages mapped
/// already, and faulting in megabytes afresh costs about as much as the
/// cipher itself. After a failure its content is unspecified.
[[nodiscard]] std::expected<void, QString>
sealDocumentInto(const SecretBytes& key, std::string_view text, std::string& file);

/// The file bytes for `text` under a fresh random nonce.
[[nodiscard]] std::expected<std::string, QString> sealDocument(const SecretBytes& key,
                                                               std::string_view text);

/// True when `file` is longer than the header and starts with the magic;
/// checked before the key is fetched.
[[nodiscard]] bool hasDocumentHeader(std::string_view file);

/// The text of a file that has the header, decrypted in the file's own
/// storage (a moved-in file costs no second buffer); "Offline queue could not
/// be decrypted" when authentication fails (wrong key, tampering,
/// truncation).
[[nodiscard]] std::expected<std::string, QString> openDocument(const SecretBytes& key,
                                                               std::string file);

} // namespace revodivi::host
