// The minisign files of a release and the trusted comment inside the
// signature. The first byte picks what the fuzzer's text is:
//   0: a public-key file;  1: a signature file;  2: a trusted comment;
//   3, 4: data and a trusted comment (its first line), signed here with a
//      fixed key into a real signature file, prehashed (3) or not (4).
// A file that parses writes back to a file that parses the same; a genuine
// signature verifies and stops verifying when the data changes; every
// refusal is one of the updater's fixed texts.
#include "fuzz_check.h"
#include "host/updates/minisign.h"
#include "host/updates/release_comment.h"
#include "host/updates/semantic_version.h"

#include <sodium.h>

#include <QByteArray>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

using namespace revodivi::host;

namespace {

template <std::size_t N> std::string bytesOf(const std::array<std::uint8_t, N>& bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), N);
}

std::string base64(std::string_view bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64().toStdString();
}

std::string publicKeyFile(const MinisignPublicKey& key) {
    return "untrusted comment: minisign public key\n" +
           base64("Ed" + bytesOf(key.keyId) + bytesOf(key.key)) + "\n";
}

/// Lines end in "\r\n": the reader drops one "\r" before the "\n", so a
/// trusted comment that ends in "\r" itself is written back whole.
std::string signatureFile(const MinisignSignature& signature) {
    const std::string algorithm = signature.prehashed ? "ED" : "Ed";
    return "untrusted comment: signature from minisign secret key\r\n" +
           base64(algorithm + bytesOf(signature.keyId) + bytesOf(signature.signature)) +
           "\r\ntrusted comment: " + signature.trustedComment + "\r\n" +
           base64(bytesOf(signature.globalSignature)) + "\r\n";
}

bool sameSignature(const MinisignSignature& left, const MinisignSignature& right) {
    return left.prehashed == right.prehashed && left.keyId == right.keyId &&
           left.signature == right.signature && left.trustedComment == right.trustedComment &&
           left.globalSignature == right.globalSignature;
}

void checkPublicKey(std::string_view text) {
    const auto key = parseMinisignPublicKey(text);
    if (!key) {
        FUZZ_CHECK(key.error() == QLatin1String("The release public key is malformed") ||
                   key.error() == QLatin1String("The release public key is not an Ed25519 key"));
        return;
    }
    const auto again = parseMinisignPublicKey(publicKeyFile(*key));
    FUZZ_CHECK(again && again->keyId == key->keyId && again->key == key->key);
}

void checkSignature(std::string_view text) {
    const auto signature = parseMinisignSignature(text);
    if (!signature) {
        FUZZ_CHECK(signature.error() == QLatin1String("The update signature is malformed") ||
                   signature.error() ==
                       QLatin1String("The update signature uses an unknown algorithm"));
        return;
    }
    FUZZ_CHECK(signature->trustedComment.find('\n') == std::string::npos);
    const auto again = parseMinisignSignature(signatureFile(*signature));
    FUZZ_CHECK(again && sameSignature(*again, *signature));
}

void checkComment(std::string_view comment) {
    const auto parsed = parseReleaseComment(comment);
    if (!parsed) {
        FUZZ_CHECK(parsed.error() == QLatin1String(kSignatureNamesNoRelease) ||
                   parsed.error() == QLatin1String(kSignatureReleaseMalformed));
        return;
    }
    FUZZ_CHECK(!parsed->version.isEmpty() && !parsed->platforms.isEmpty());
    const auto again =
        parseReleaseComment(formatReleaseComment(parsed->version, parsed->platforms));
    FUZZ_CHECK(again && again->version == parsed->version && again->platforms == parsed->platforms);

    static const SemanticVersion kRelease = *parseSemanticVersion(QStringLiteral("0.3.19"));
    const auto checked =
        checkReleaseComment(comment, kRelease, {QStringLiteral("linux-x86_64-app")});
    if (checked) {
        FUZZ_CHECK(parseSemanticVersion(parsed->version) == kRelease);
        FUZZ_CHECK(parsed->platforms.contains(QStringLiteral("linux-x86_64-app")));
    } else {
        FUZZ_CHECK(checked.error() == QLatin1String(kSignatureReleaseMalformed) ||
                   checked.error() == QLatin1String(kSignatureForAnotherVersion) ||
                   checked.error() == QLatin1String(kSignatureForAnotherPlatform));
    }
}

struct SigningKey {
    MinisignPublicKey publicKey;
    std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret{};

    SigningKey() {
        FUZZ_CHECK(sodium_init() >= 0);
        std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
        seed.fill(7);
        crypto_sign_seed_keypair(publicKey.key.data(), secret.data(), seed.data());
        publicKey.keyId = {1, 2, 3, 4, 5, 6, 7, 8};
    }

    std::array<std::uint8_t, 64> sign(std::string_view message) const {
        std::array<std::uint8_t, 64> signature{};
        crypto_sign_detached(signature.data(), nullptr,
                             reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                             secret.data());
        return signature;
    }
};

void checkGenuine(std::string_view input, bool prehashed) {
    static const SigningKey key;
    const std::size_t newline = input.find('\n');
    std::string comment(input.substr(0, newline));
    std::erase(comment, '\r');
    const std::string data(newline == std::string_view::npos ? std::string_view()
                                                             : input.substr(newline + 1));

    MinisignSignature signature{.prehashed = prehashed, .keyId = key.publicKey.keyId};
    std::string message = data;
    if (prehashed) {
        std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
        crypto_generichash(digest.data(), digest.size(),
                           reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                           nullptr, 0);
        message.assign(reinterpret_cast<const char*>(digest.data()), digest.size());
    }
    signature.signature = key.sign(message);
    signature.trustedComment = comment;
    signature.globalSignature = key.sign(bytesOf(signature.signature) + comment);

    const auto parsed = parseMinisignSignature(signatureFile(signature));
    FUZZ_CHECK(parsed && sameSignature(*parsed, signature));
    const QByteArrayView view(data.data(), static_cast<qsizetype>(data.size()));
    FUZZ_CHECK(verifyMinisign(key.publicKey, *parsed, view).has_value());

    std::string changed = data + '\0';
    FUZZ_CHECK(
        !verifyMinisign(key.publicKey, *parsed,
                        QByteArrayView(changed.data(), static_cast<qsizetype>(changed.size())))
             .has_value());
    MinisignSignature otherComment = *parsed;
    otherComment.trustedComment += ' ';
    FUZZ_CHECK(!verifyMinisign(key.publicKey, otherComment, view).has_value());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 5) {
    case 0:
        checkPublicKey(text);
        break;
    case 1:
        checkSignature(text);
        break;
    case 2:
        checkComment(text);
        break;
    default:
        checkGenuine(text, data[0] % 5 == 3);
        break;
    }
    return 0;
}
