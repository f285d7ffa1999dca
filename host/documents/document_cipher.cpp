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

bool keyUsable(const SecretBytes& key) {
    return key.size() == crypto_aead_xchacha20poly1305_ietf_KEYBYTES && ensureSodium();
}

} // namespace

std::expected<void, QString> sealDocumentInto(const SecretBytes& key, std::string_view text,
                                              std::string& file) {
    if (!keyUsable(key) || text.size() > crypto_aead_xchacha20poly1305_ietf_MESSAGEBYTES_MAX)
        return std::unexpected(QString::fromLatin1(kFailedToEncrypt));

    // Every byte is overwritten below, so none is cleared first. The size is
    // the one asked for, not the one handed to the callback: when the string
    // grows, libstdc++ 12 hands it the new capacity instead.
    const std::size_t size = kDocumentHeaderBytes + text.size() + kDocumentTagBytes;
    file.resize_and_overwrite(size, [size](char*, std::size_t) { return size; });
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
    return {};
}

std::expected<std::string, QString> sealDocument(const SecretBytes& key, std::string_view text) {
    std::string file;
    if (auto sealed = sealDocumentInto(key, text, file); !sealed)
        return std::unexpected(sealed.error());
    return file;
}

bool hasDocumentHeader(std::string_view file) {
    return file.size() > kDocumentHeaderBytes && file.starts_with(kDocumentMagic);
}

std::expected<std::string, QString> openDocument(const SecretBytes& key, std::string file) {
    if (!keyUsable(key) || !hasDocumentHeader(file) ||
        file.size() < kDocumentHeaderBytes + kDocumentTagBytes)
        return std::unexpected(QString::fromLatin1(kCouldNotDecrypt));

    // libsodium decrypts in place when the text and the ciphertext start at
    // the same byte; the header is dropped from the front afterwards.
    unsigned char* const sealed = bytesOf(file) + kDocumentHeaderBytes;
    const unsigned char* const nonce = bytesOf(file) + kDocumentMagic.size();
    unsigned long long textLength = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(sealed, &textLength, nullptr, sealed,
                                                   file.size() - kDocumentHeaderBytes, nullptr, 0,
                                                   nonce, key.data()) != 0)
        return std::unexpected(QString::fromLatin1(kCouldNotDecrypt));
    file.erase(0, kDocumentHeaderBytes);
    file.resize(textLength);
    return file;
}

} // namespace revodivi::host
