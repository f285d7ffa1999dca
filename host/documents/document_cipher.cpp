#include "host/documents/document_cipher.h"

#include "host/documents/system_random.h"

#include <sodium.h>

#include <cstring>

namespace revodivi::host {

static_assert(kDocumentNonceBytes == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(kDocumentTagBytes == crypto_aead_xchacha20poly1305_ietf_ABYTES);

namespace {

unsigned char* bytesOf(std::string& text) {
    return reinterpret_cast<unsigned char*>(text.data());
}

const unsigned char* bytesOf(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

/// A string of `size` bytes that the caller overwrites completely: filling
/// megabytes with zeros first is measurable next to the cipher.
std::string uninitialised(std::size_t size) {
    std::string bytes;
    bytes.resize_and_overwrite(size, [](char*, std::size_t length) { return length; });
    return bytes;
}

bool keyUsable(const SecretBytes& key) {
    return key.size() == crypto_aead_xchacha20poly1305_ietf_KEYBYTES && ensureSodium();
}

} // namespace

std::expected<std::string, QString> sealDocument(const SecretBytes& key, std::string_view text) {
    if (!keyUsable(key) || text.size() > crypto_aead_xchacha20poly1305_ietf_MESSAGEBYTES_MAX)
        return std::unexpected(QString::fromLatin1(kFailedToEncrypt));

    std::string file = uninitialised(kDocumentHeaderBytes + text.size() + kDocumentTagBytes);
    std::memcpy(file.data(), kDocumentMagic.data(), kDocumentMagic.size());
    unsigned char* const nonce = bytesOf(file) + kDocumentMagic.size();
    if (auto filled = fillRandom(nonce, kDocumentNonceBytes); !filled)
        return std::unexpected(filled.error());

    unsigned long long sealedLength = 0;
    if (crypto_aead_xchacha20poly1305_ietf_encrypt(bytesOf(file) + kDocumentHeaderBytes,
                                                   &sealedLength, bytesOf(text), text.size(),
                                                   nullptr, 0, nullptr, nonce, key.data()) != 0 ||
        sealedLength != text.size() + kDocumentTagBytes)
        return std::unexpected(QString::fromLatin1(kFailedToEncrypt));
    return file;
}

bool hasDocumentHeader(std::string_view file) {
    return file.size() > kDocumentHeaderBytes && file.starts_with(kDocumentMagic);
}

std::expected<std::string, QString> openDocument(const SecretBytes& key, std::string_view file) {
    if (!keyUsable(key) || !hasDocumentHeader(file) ||
        file.size() < kDocumentHeaderBytes + kDocumentTagBytes)
        return std::unexpected(QString::fromLatin1(kCouldNotDecrypt));

    const std::string_view sealed = file.substr(kDocumentHeaderBytes);
    const unsigned char* const nonce = bytesOf(file) + kDocumentMagic.size();
    std::string text = uninitialised(sealed.size() - kDocumentTagBytes);
    unsigned long long textLength = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(bytesOf(text), &textLength, nullptr,
                                                   bytesOf(sealed), sealed.size(), nullptr, 0,
                                                   nonce, key.data()) != 0)
        return std::unexpected(QString::fromLatin1(kCouldNotDecrypt));
    text.resize(textLength);
    return text;
}

} // namespace revodivi::host
