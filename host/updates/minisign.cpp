#include "host/updates/minisign.h"

#include <sodium.h>

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <vector>

namespace revodivi::host {

namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

/// Lines without their "\n" and then without a "\r"; a final newline does
/// not make an extra line.
std::vector<std::string_view> fileLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        if (newline == std::string_view::npos)
            break;
        text.remove_prefix(newline + 1);
    }
    return lines;
}

/// Only blank lines may follow the ones a file needs.
bool onlyBlankAfter(const std::vector<std::string_view>& lines, std::size_t used) {
    return std::all_of(lines.begin() + static_cast<std::ptrdiff_t>(used), lines.end(),
                       [](std::string_view line) { return line.empty(); });
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view kBlank = " \t";
    const std::size_t first = text.find_first_not_of(kBlank);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

/// Base64 that must decode to exactly `size` bytes.
bool decodeExact(std::string_view base64, std::uint8_t* out, std::size_t size) {
    // A blank line holds none of the bytes, and the decoder must not be given
    // the null buffer an empty vector has.
    if (base64.empty())
        return false;
    std::vector<unsigned char> buffer(base64.size());
    std::size_t decoded = 0;
    const char* end = nullptr;
    if (sodium_base642bin(buffer.data(), buffer.size(), base64.data(), base64.size(), nullptr,
                          &decoded, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != base64.data() + base64.size() || decoded != size)
        return false;
    std::copy_n(buffer.begin(), size, out);
    return true;
}

bool ensureSodium() {
    return sodium_init() >= 0;
}

using Digest = std::array<unsigned char, crypto_generichash_BYTES_MAX>;

/// The message a prehashed signature signs: BLAKE2b-512 of the content.
Digest digestOf(QByteArrayView data) {
    Digest digest{};
    crypto_generichash(digest.data(), digest.size(),
                       reinterpret_cast<const unsigned char*>(data.data()),
                       static_cast<unsigned long long>(data.size()), nullptr, 0);
    return digest;
}

std::unexpected<QString> unreadable(const QFile& file) {
    return std::unexpected(
        QStringLiteral("The update archive cannot be read: %1").arg(file.errorString()));
}

std::expected<Digest, QString> digestOfFile(QFile& file) {
    constexpr qint64 kPiece = 256 * 1024;
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    QByteArray piece(kPiece, Qt::Uninitialized);
    while (true) {
        const qint64 read = file.read(piece.data(), kPiece);
        if (read < 0)
            return unreadable(file);
        if (read == 0)
            break;
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(piece.constData()),
                                  static_cast<unsigned long long>(read));
    }
    Digest digest{};
    crypto_generichash_final(&state, digest.data(), digest.size());
    return digest;
}

std::expected<void, QString> checkSigner(const MinisignPublicKey& publicKey,
                                         const MinisignSignature& signature) {
    if (!ensureSodium())
        return std::unexpected(QStringLiteral("The signature library could not start"));
    if (signature.keyId != publicKey.keyId)
        return std::unexpected(
            QStringLiteral("The update was signed with another key than the release key"));
    return {};
}

/// `message` is the content itself (legacy) or its digest (prehashed); then
/// the global signature, which binds the trusted comment to the signature.
std::expected<void, QString> checkSignatures(const MinisignPublicKey& publicKey,
                                             const MinisignSignature& signature,
                                             QByteArrayView message) {
    if (crypto_sign_verify_detached(
            signature.signature.data(), reinterpret_cast<const unsigned char*>(message.data()),
            static_cast<unsigned long long>(message.size()), publicKey.key.data()) != 0)
        return std::unexpected(QStringLiteral("The update signature does not match the archive"));

    std::vector<unsigned char> global(signature.signature.begin(), signature.signature.end());
    global.insert(global.end(), signature.trustedComment.begin(), signature.trustedComment.end());
    if (crypto_sign_verify_detached(signature.globalSignature.data(), global.data(), global.size(),
                                    publicKey.key.data()) != 0)
        return std::unexpected(
            QStringLiteral("The update signature's trusted comment does not match its signature"));
    return {};
}

} // namespace

std::expected<MinisignPublicKey, QString> parseMinisignPublicKey(std::string_view fileText) {
    const auto malformed = [] {
        return std::unexpected(QStringLiteral("The release public key is malformed"));
    };
    const std::vector<std::string_view> lines = fileLines(fileText);
    if (lines.size() < 2 || !lines[0].starts_with(kUntrustedPrefix) || !onlyBlankAfter(lines, 2))
        return malformed();
    std::array<std::uint8_t, 42> bytes{};
    if (!decodeExact(trimmed(lines[1]), bytes.data(), bytes.size()))
        return malformed();
    if (bytes[0] != 'E' || bytes[1] != 'd')
        return std::unexpected(QStringLiteral("The release public key is not an Ed25519 key"));
    MinisignPublicKey key;
    std::copy_n(bytes.begin() + 2, key.keyId.size(), key.keyId.begin());
    std::copy_n(bytes.begin() + 10, key.key.size(), key.key.begin());
    return key;
}

std::expected<MinisignSignature, QString> parseMinisignSignature(std::string_view fileText) {
    const auto malformed = [] {
        return std::unexpected(QStringLiteral("The update signature is malformed"));
    };
    const std::vector<std::string_view> lines = fileLines(fileText);
    if (lines.size() < 4 || !lines[0].starts_with(kUntrustedPrefix) ||
        !lines[2].starts_with(kTrustedPrefix) || !onlyBlankAfter(lines, 4))
        return malformed();

    std::array<std::uint8_t, 74> bytes{};
    if (!decodeExact(trimmed(lines[1]), bytes.data(), bytes.size()))
        return malformed();
    MinisignSignature signature;
    if (bytes[0] == 'E' && bytes[1] == 'D')
        signature.prehashed = true;
    else if (bytes[0] == 'E' && bytes[1] == 'd')
        signature.prehashed = false;
    else
        return std::unexpected(QStringLiteral("The update signature uses an unknown algorithm"));
    std::copy_n(bytes.begin() + 2, signature.keyId.size(), signature.keyId.begin());
    std::copy_n(bytes.begin() + 10, signature.signature.size(), signature.signature.begin());

    signature.trustedComment = std::string(lines[2].substr(kTrustedPrefix.size()));
    if (!decodeExact(trimmed(lines[3]), signature.globalSignature.data(),
                     signature.globalSignature.size()))
        return malformed();
    return signature;
}

std::expected<void, QString> verifyMinisign(const MinisignPublicKey& publicKey,
                                            const MinisignSignature& signature,
                                            QByteArrayView data) {
    if (auto signer = checkSigner(publicKey, signature); !signer)
        return signer;
    if (!signature.prehashed)
        return checkSignatures(publicKey, signature, data);
    const Digest digest = digestOf(data);
    return checkSignatures(publicKey, signature,
                           QByteArrayView(digest.data(), static_cast<qsizetype>(digest.size())));
}

std::expected<void, QString> verifyMinisignFile(const MinisignPublicKey& publicKey,
                                                const MinisignSignature& signature,
                                                const std::filesystem::path& path) {
    if (auto signer = checkSigner(publicKey, signature); !signer)
        return signer;
    QFile file(QFile::decodeName(path.c_str()));
    if (!file.open(QIODevice::ReadOnly))
        return unreadable(file);
    if (signature.prehashed) {
        const auto digest = digestOfFile(file);
        if (!digest)
            return std::unexpected(digest.error());
        return checkSignatures(
            publicKey, signature,
            QByteArrayView(digest->data(), static_cast<qsizetype>(digest->size())));
    }
    if (file.size() == 0)
        return checkSignatures(publicKey, signature, QByteArrayView());
    const uchar* mapped = file.map(0, file.size());
    if (!mapped)
        return unreadable(file);
    return checkSignatures(publicKey, signature,
                           QByteArrayView(mapped, static_cast<qsizetype>(file.size())));
}

std::expected<ReleaseSignature, QString> decodeReleaseSignature(const QString& publicKeyBase64,
                                                                const QString& signatureBase64) {
    const auto keyFile = QByteArray::fromBase64Encoding(publicKeyBase64.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!keyFile || publicKeyBase64.trimmed().isEmpty())
        return std::unexpected(QStringLiteral("The release public key is not valid base64"));
    const auto signatureFile = QByteArray::fromBase64Encoding(
        signatureBase64.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!signatureFile || signatureBase64.trimmed().isEmpty())
        return std::unexpected(QStringLiteral("The update signature is not valid base64"));

    auto publicKey = parseMinisignPublicKey(keyFile.decoded.toStdString());
    if (!publicKey)
        return std::unexpected(publicKey.error());
    auto signature = parseMinisignSignature(signatureFile.decoded.toStdString());
    if (!signature)
        return std::unexpected(signature.error());
    return ReleaseSignature{.publicKey = *publicKey, .signature = std::move(*signature)};
}

std::expected<void, QString> verifyReleaseSignature(const QString& publicKeyBase64,
                                                    const QString& signatureBase64,
                                                    QByteArrayView data) {
    const auto decoded = decodeReleaseSignature(publicKeyBase64, signatureBase64);
    if (!decoded)
        return std::unexpected(decoded.error());
    return verifyMinisign(decoded->publicKey, decoded->signature, data);
}

} // namespace revodivi::host
