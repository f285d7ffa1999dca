#include "host/documents/document_cipher.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <cstring>

namespace revodivi::host {
namespace {

SecretBytes keyFilledWith(unsigned char value) {
    auto key = SecretBytes::allocate(32);
    EXPECT_TRUE(key.has_value());
    std::memset(key->data(), value, key->size());
    return std::move(*key);
}

TEST(DocumentCipherTest, FileIsMagicNonceCiphertextAndTag) {
    const SecretBytes key = keyFilledWith(7);
    const std::string text = R"([{"idempotencyKey":"k-1"}])";
    const auto file = sealDocument(key, text);
    ASSERT_TRUE(file.has_value());
    ASSERT_EQ(file->size(), 43 + text.size());
    EXPECT_EQ(file->substr(0, 3), "VQ1");
    EXPECT_EQ(file->find(text), std::string::npos) << "the text must not appear in clear";

    // An independent XChaCha20-Poly1305 decryption of the layout.
    std::string plain(text.size(), '\0');
    unsigned long long plainLength = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(file->data());
    ASSERT_EQ(crypto_aead_xchacha20poly1305_ietf_decrypt(
                  reinterpret_cast<unsigned char*>(plain.data()), &plainLength, nullptr, bytes + 27,
                  file->size() - 27, nullptr, 0, bytes + 3, key.data()),
              0);
    EXPECT_EQ(plain, text);
}

// One buffer sealed into again and again, growing and shrinking: each time
// it holds exactly the new file, and opening it in its own storage gives the
// text back.
TEST(DocumentCipherTest, SealingIntoAReusedBufferHoldsExactlyTheNewFile) {
    const SecretBytes key = keyFilledWith(7);
    std::string buffer;
    for (const std::size_t length : {25, 26, 3, 4'000, 90, 70'000, 2}) {
        const std::string text = "[" + std::string(length - 2, '1') + "]";
        ASSERT_TRUE(sealDocumentInto(key, text, buffer).has_value()) << length;
        EXPECT_EQ(buffer.size(), 43 + length);
        const auto opened = openDocument(key, buffer);
        ASSERT_TRUE(opened.has_value()) << length;
        EXPECT_EQ(*opened, text);
    }
}

TEST(DocumentCipherTest, EverySealUsesAFreshNonce) {
    const SecretBytes key = keyFilledWith(7);
    const auto first = sealDocument(key, "[]");
    const auto second = sealDocument(key, "[]");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->substr(3, 24), second->substr(3, 24));
    EXPECT_EQ(openDocument(key, *first).value(), "[]");
    EXPECT_EQ(openDocument(key, *second).value(), "[]");
}

TEST(DocumentCipherTest, WrongKeyOrShortCiphertextDoesNotDecrypt) {
    const auto file = sealDocument(keyFilledWith(7), "[1]");
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(openDocument(keyFilledWith(8), *file).error(), QLatin1String(kCouldNotDecrypt));
    // Header plus fewer bytes than a tag.
    for (std::size_t length = 28; length < 43; ++length)
        EXPECT_EQ(openDocument(keyFilledWith(7), file->substr(0, length)).error(),
                  QLatin1String(kCouldNotDecrypt))
            << length;
}

TEST(DocumentCipherTest, HeaderCheckNeedsMoreThanTheHeaderAndTheMagic) {
    const std::string header = "VQ1" + std::string(24, 'n');
    EXPECT_FALSE(hasDocumentHeader(""));
    EXPECT_FALSE(hasDocumentHeader(header));
    EXPECT_TRUE(hasDocumentHeader(header + "c"));
    EXPECT_FALSE(hasDocumentHeader("VQ2" + std::string(40, 'n')));
    EXPECT_FALSE(hasDocumentHeader("vq1" + std::string(40, 'n')));
}

} // namespace
} // namespace revodivi::host
