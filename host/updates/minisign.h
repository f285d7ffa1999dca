#pragma once

#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace revodivi::host {

using MinisignKeyId = std::array<std::uint8_t, 8>;

/// The key line of a minisign public-key file.
struct MinisignPublicKey {
    MinisignKeyId keyId{};
    std::array<std::uint8_t, 32> key{};
};

/// A minisign signature file: the signature of the file (over its
/// BLAKE2b-512 digest when `prehashed`) and the global signature that binds
/// the trusted comment to it.
struct MinisignSignature {
    bool prehashed = true;
    MinisignKeyId keyId{};
    std::array<std::uint8_t, 64> signature{};
    std::string trustedComment;
    std::array<std::uint8_t, 64> globalSignature{};
};

/// Parses the text of a public-key file (comment line, key line).
[[nodiscard]] std::expected<MinisignPublicKey, QString>
parseMinisignPublicKey(std::string_view fileText);

/// Parses the text of a signature file (four lines).
[[nodiscard]] std::expected<MinisignSignature, QString>
parseMinisignSignature(std::string_view fileText);

/// Checks `signature` over `data` and the global signature over the trusted
/// comment. Any mismatch fails.
[[nodiscard]] std::expected<void, QString> verifyMinisign(const MinisignPublicKey& publicKey,
                                                          const MinisignSignature& signature,
                                                          QByteArrayView data);

/// verifyMinisign over the content of `file`, read in pieces: the prehashed
/// form never holds the file in memory; the legacy form, which signs the
/// content itself, maps it.
[[nodiscard]] std::expected<void, QString> verifyMinisignFile(const MinisignPublicKey& publicKey,
                                                              const MinisignSignature& signature,
                                                              const std::filesystem::path& file);

/// The release key and a signature as the updater configuration and the
/// manifest give them.
struct ReleaseSignature {
    MinisignPublicKey publicKey;
    MinisignSignature signature;
};

/// `publicKeyBase64` is base64 of the whole public-key file and
/// `signatureBase64` base64 of the whole signature file.
[[nodiscard]] std::expected<ReleaseSignature, QString>
decodeReleaseSignature(const QString& publicKeyBase64, const QString& signatureBase64);

/// decodeReleaseSignature, then verifyMinisign over `data`.
[[nodiscard]] std::expected<void, QString> verifyReleaseSignature(const QString& publicKeyBase64,
                                                                  const QString& signatureBase64,
                                                                  QByteArrayView data);

} // namespace revodivi::host
