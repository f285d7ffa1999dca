// The encrypted documents as the host reads them back from disk, under a key
// held in an in-memory keychain. The first byte picks what the fuzzer's
// bytes are:
//   0: the whole document file (header, nonce, ciphertext and tag);
//   1: a document text, saved by the host, then one byte of the file
//      flipped or the file cut short where the next bytes say;
//   2: the keychain item that should hold the documents' key.
// Only a file this key sealed may open, and every refusal is one of the
// host's fixed texts.
#include "core/json_text.h"
#include "core/utf8.h"
#include "fuzz_check.h"
#include "host/credentials/keychain_entry.h"
#include "host/documents/document_cipher.h"
#include "host/documents/encrypted_documents.h"
#include "host/documents/queue_key.h"
#include "tests/support/fakes/memory_secret_store.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

using namespace revodivi;
using namespace revodivi::host;

namespace {

const QByteArray kKey(32, '\x5a');

struct Documents {
    testing::MemorySecretStore secrets;
    QueueIo lock;
    QTemporaryDir directory;
    EncryptedDocuments documents{directory.path(), secrets, lock};

    Documents() {
        FUZZ_CHECK(directory.isValid());
        secrets.put(QLatin1String(kOfflineQueueKeyAccount), kKey);
    }

    [[nodiscard]] std::string path() const {
        return directory.filePath(QLatin1String(kOfflineQueueFile)).toStdString();
    }
    void writeFile(std::string_view bytes) const {
        std::ofstream file(path(), std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        FUZZ_CHECK(file.good());
    }
    [[nodiscard]] std::string readFile() const {
        std::ifstream file(path(), std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    [[nodiscard]] std::expected<std::string, QString> load() const {
        return documents.loadEncrypted(kOfflineQueueFile);
    }
};

bool isOneOf(const QString& failure, std::initializer_list<const char*> texts) {
    return std::ranges::any_of(texts,
                               [&](const char* text) { return failure == QLatin1String(text); });
}

void checkFile(std::string_view file) {
    Documents store;
    store.writeFile(file);
    const auto loaded = store.load();
    if (!loaded) {
        FUZZ_CHECK(isOneOf(loaded.error(),
                           {kOfflineQueueCorrupted, kCouldNotDecrypt, kOfflineQueueNotUtf8}));
        FUZZ_CHECK(hasDocumentHeader(file) ||
                   loaded.error() == QLatin1String(kOfflineQueueCorrupted));
        return;
    }
    // Opening what no one sealed under this key would mean forging the tag.
    FUZZ_CHECK(hasDocumentHeader(file));
    FUZZ_CHECK(core::isValidUtf8(*loaded));
}

void checkSealed(std::string_view input) {
    // The first two bytes place the damage; the rest is the document text.
    if (input.size() < 2)
        return;
    const std::size_t where = static_cast<std::uint8_t>(input[0]) |
                              static_cast<std::size_t>(static_cast<std::uint8_t>(input[1])) << 8;
    const std::string_view text = input.substr(2);

    Documents store;
    const auto saved = store.documents.saveEncrypted(kOfflineQueueFile, text);
    if (!saved) {
        FUZZ_CHECK(saved.error() == QLatin1String(kInvalidOfflineQueue));
        FUZZ_CHECK(!core::isOneJsonArray(text));
        return;
    }
    FUZZ_CHECK(core::isOneJsonArray(text) && core::isValidUtf8(text));
    const auto loaded = store.load();
    FUZZ_CHECK(loaded.has_value() && *loaded == text);

    const std::string file = store.readFile();
    FUZZ_CHECK(file.size() == kDocumentHeaderBytes + text.size() + kDocumentTagBytes);
    std::string damaged = file;
    if (where % 2 == 0) {
        damaged[(where / 2) % file.size()] ^= 0x01;
    } else {
        damaged.resize((where / 2) % file.size());
    }
    store.writeFile(damaged);
    const auto refused = store.load();
    FUZZ_CHECK(!refused.has_value());
    FUZZ_CHECK(isOneOf(refused.error(), {kOfflineQueueCorrupted, kCouldNotDecrypt}));
}

void checkKeyItem(std::string_view item) {
    testing::MemorySecretStore secrets;
    const QByteArray stored(item.data(), static_cast<qsizetype>(item.size()));
    secrets.put(QLatin1String(kOfflineQueueKeyAccount), stored);
    const auto key = queueKey(secrets);
    if (item.size() == kQueueKeyBytes) {
        FUZZ_CHECK(key.has_value() && key->size() == kQueueKeyBytes);
        FUZZ_CHECK(std::memcmp(key->data(), item.data(), item.size()) == 0);
    } else {
        FUZZ_CHECK(!key.has_value() && key.error() == QLatin1String(kInvalidOfflineQueueKey));
    }
    // A refused key is left for someone to look at, never replaced.
    FUZZ_CHECK(secrets.item(QLatin1String(kOfflineQueueKeyAccount)) == stored);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
    case 0:
        checkFile(input);
        break;
    case 1:
        checkSealed(input);
        break;
    default:
        checkKeyItem(input);
        break;
    }
    return 0;
}
