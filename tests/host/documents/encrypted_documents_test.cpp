#include "host/credentials/keychain_entry.h"
#include "host/documents/atomic_write.h"
#include "host/documents/document_cipher.h"
#include "host/documents/encrypted_documents.h"
#include "host/documents/queue_key.h"
#include "tests/host/documents/document_test_support.h"
#include "tests/support/fakes/memory_secret_store.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <array>
#include <cstring>

namespace revodivi::host {
namespace {

namespace fs = std::filesystem;
using revodivi::testing::MemorySecretStore;
using testing::arrayOfSize;
using testing::fileBytes;
using testing::permissionBits;
using testing::writeFileBytes;

const QString kKeyAccount = QString::fromLatin1(kOfflineQueueKeyAccount);
constexpr std::array kAllDocuments{kOfflineQueueFile, kOfferAttemptsFile, kRegisterDraftFile};

class EncryptedDocumentsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_root.isValid()); }

    [[nodiscard]] QString appDataDir() const { return m_root.filePath(QStringLiteral("app/data")); }
    [[nodiscard]] fs::path file(const char* name) const {
        return fs::path(appDataDir().toStdString()) / name;
    }
    [[nodiscard]] EncryptedDocuments documents() { return {appDataDir(), m_secrets, m_lock}; }

    void expectSaved(const char* name, const std::string& text) {
        const auto saved = documents().saveEncrypted(name, text);
        ASSERT_TRUE(saved.has_value()) << saved.error().toStdString();
    }
    void expectLoads(const char* name, const std::string& text) {
        const auto loaded = documents().loadEncrypted(name);
        ASSERT_TRUE(loaded.has_value()) << loaded.error().toStdString();
        EXPECT_EQ(*loaded, text);
    }
    void expectLoadFails(const char* name, const char* text) {
        const auto loaded = documents().loadEncrypted(name);
        ASSERT_FALSE(loaded.has_value()) << "loaded: " << *loaded;
        EXPECT_EQ(loaded.error(), QLatin1String(text));
    }

    QTemporaryDir m_root;
    MemorySecretStore m_secrets;
    QueueIo m_lock;
};

TEST_F(EncryptedDocumentsTest, FreshInstallationLoadsEmptyArraysAndCreatesNothing) {
    for (const char* name : kAllDocuments)
        expectLoads(name, "[]");
    EXPECT_EQ(m_secrets.calls(kKeyAccount), 0) << "no key is read or created by such a load";
    for (const auto& entry : fs::directory_iterator(appDataDir().toStdString()))
        ADD_FAILURE() << "unexpected file " << entry.path();
}

TEST_F(EncryptedDocumentsTest, EmptyArrayMakesA45ByteOwnerOnlyFileUnderANewKey) {
    expectSaved(kOfflineQueueFile, "[]");
    EXPECT_EQ(fs::file_size(file(kOfflineQueueFile)), 45U);
    EXPECT_EQ(permissionBits(file(kOfflineQueueFile)), 0600U);
    EXPECT_FALSE(fs::exists(file("offline-queue.pending")));
    ASSERT_TRUE(m_secrets.item(kKeyAccount).has_value());
    EXPECT_EQ(m_secrets.item(kKeyAccount)->size(), 32);
    expectLoads(kOfflineQueueFile, "[]");
    EXPECT_EQ(m_secrets.writes(kKeyAccount), 1) << "the key is created once, then read";
}

TEST_F(EncryptedDocumentsTest, TextIsStoredAsSuppliedAndDocumentsAreIndependent) {
    const std::string queue = "[ {\"idempotencyKey\" : \"k-1\"} ,\n\t2 ]";
    const std::string attempts = "[\"\xd8\xb9\xd8\xb1\xd8\xb6\"]";
    expectSaved(kOfflineQueueFile, queue);
    expectSaved(kOfferAttemptsFile, attempts);
    expectLoads(kOfflineQueueFile, queue);
    expectLoads(kOfferAttemptsFile, attempts);
    expectLoads(kRegisterDraftFile, "[]");
}

TEST_F(EncryptedDocumentsTest, TwoSavesOfTheSameTextProduceDifferentFilesThatBothLoad) {
    expectSaved(kRegisterDraftFile, "[1]");
    const auto first = fileBytes(file(kRegisterDraftFile));
    expectSaved(kRegisterDraftFile, "[1]");
    const auto second = fileBytes(file(kRegisterDraftFile));
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    expectLoads(kRegisterDraftFile, "[1]");
    writeFileBytes(file(kRegisterDraftFile), *first);
    expectLoads(kRegisterDraftFile, "[1]");
}

// Saves reuse one buffer for the sealed bytes; a save must write its own
// bytes only, whatever a larger earlier save (of any document) left in it.
TEST_F(EncryptedDocumentsTest, ASmallSaveAfterALargeOneWritesOnlyItsOwnBytes) {
    const std::string large = "[\"" + std::string(600'000, 'q') + "\"]";
    expectSaved(kOfflineQueueFile, large);
    expectSaved(kOfferAttemptsFile, "[7]");
    expectSaved(kOfflineQueueFile, "[1]");
    EXPECT_EQ(fs::file_size(file(kOfflineQueueFile)), 46U);
    EXPECT_EQ(fs::file_size(file(kOfferAttemptsFile)), 46U);
    expectLoads(kOfflineQueueFile, "[1]");
    expectLoads(kOfferAttemptsFile, "[7]");
    expectSaved(kRegisterDraftFile, large);
    expectLoads(kRegisterDraftFile, large);
}

struct RefusedCase {
    const char* name;
    std::string text;
};

void PrintTo(const RefusedCase& refused, std::ostream* out) {
    *out << refused.name;
}

class RefusedDocumentTest : public EncryptedDocumentsTest,
                            public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedDocumentTest, AnswersInvalidAndLeavesFileAndKeychainAlone) {
    expectSaved(kOfflineQueueFile, "[\"before\"]");
    const auto before = fileBytes(file(kOfflineQueueFile));
    const int keyCalls = m_secrets.calls(kKeyAccount);

    const auto saved = documents().saveEncrypted(kOfflineQueueFile, GetParam().text);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error(), QLatin1String(kInvalidOfflineQueue));
    EXPECT_EQ(fileBytes(file(kOfflineQueueFile)), before);
    EXPECT_FALSE(fs::exists(file("offline-queue.pending")));
    EXPECT_EQ(m_secrets.calls(kKeyAccount), keyCalls) << "the keychain was touched";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RefusedDocumentTest,
    ::testing::Values(RefusedCase{"object", "{}"}, RefusedCase{"null", "null"},
                      RefusedCase{"number", "1"}, RefusedCase{"string", "\"[]\""},
                      RefusedCase{"empty", ""}, RefusedCase{"spaces", " \n "},
                      RefusedCase{"unclosed", "[1"}, RefusedCase{"two_arrays", "[] []"},
                      RefusedCase{"trailing_text", "[]x"},
                      RefusedCase{"one_byte_too_many", arrayOfSize(5'000'001)}),
    [](const ::testing::TestParamInfo<RefusedCase>& row) { return std::string(row.param.name); });

TEST_F(EncryptedDocumentsTest, ExactlyFiveMillionBytesIsAccepted) {
    const std::string largest = arrayOfSize(5'000'000);
    expectSaved(kOfflineQueueFile, largest);
    EXPECT_EQ(fs::file_size(file(kOfflineQueueFile)), 5'000'043U);
    expectLoads(kOfflineQueueFile, largest);
}

TEST_F(EncryptedDocumentsTest, AnyFlippedByteAfterTheMagicFailsAuthentication) {
    expectSaved(kOfflineQueueFile, "[]");
    const std::string original = *fileBytes(file(kOfflineQueueFile));
    for (std::size_t index = 3; index < original.size(); ++index) {
        std::string tampered = original;
        tampered[index] = static_cast<char>(tampered[index] ^ 0x01);
        writeFileBytes(file(kOfflineQueueFile), tampered);
        SCOPED_TRACE(index);
        expectLoadFails(kOfflineQueueFile, kCouldNotDecrypt);
    }
    writeFileBytes(file(kOfflineQueueFile), original.substr(0, original.size() - 1));
    expectLoadFails(kOfflineQueueFile, kCouldNotDecrypt);
    writeFileBytes(file(kOfflineQueueFile), original + "x");
    expectLoadFails(kOfflineQueueFile, kCouldNotDecrypt);
}

TEST_F(EncryptedDocumentsTest, MissingMagicOrNoRoomPastTheHeaderIsCorruptedWithoutReadingTheKey) {
    expectSaved(kOfflineQueueFile, "[]");
    const std::string original = *fileBytes(file(kOfflineQueueFile));
    const int keyReads = m_secrets.reads(kKeyAccount);
    for (std::size_t index = 0; index < 3; ++index) {
        std::string changed = original;
        changed[index] = 'X';
        writeFileBytes(file(kOfflineQueueFile), changed);
        expectLoadFails(kOfflineQueueFile, kOfflineQueueCorrupted);
    }
    writeFileBytes(file(kOfflineQueueFile), "");
    expectLoadFails(kOfflineQueueFile, kOfflineQueueCorrupted);
    writeFileBytes(file(kOfflineQueueFile), original.substr(0, 27));
    expectLoadFails(kOfflineQueueFile, kOfflineQueueCorrupted);
    EXPECT_EQ(m_secrets.reads(kKeyAccount), keyReads);

    writeFileBytes(file(kOfflineQueueFile), original.substr(0, 28));
    expectLoadFails(kOfflineQueueFile, kCouldNotDecrypt);
}

TEST_F(EncryptedDocumentsTest, DecryptedBytesThatAreNotUtf8AreRefused) {
    expectSaved(kOfflineQueueFile, "[]");
    auto key = queueKey(m_secrets);
    ASSERT_TRUE(key.has_value());
    const auto file = sealDocument(*key, "[\"\xc3\x28\"]");
    ASSERT_TRUE(file.has_value());
    writeFileBytes(this->file(kOfflineQueueFile), *file);
    expectLoadFails(kOfflineQueueFile, kOfflineQueueNotUtf8);
}

class WrongKeyLengthTest : public EncryptedDocumentsTest,
                           public ::testing::WithParamInterface<int> {};

TEST_P(WrongKeyLengthTest, EveryLoadAndSaveAnswersInvalidKeyAndTheItemStays) {
    expectSaved(kOfferAttemptsFile, "[1]");
    const QByteArray wrong(GetParam(), 'k');
    m_secrets.put(kKeyAccount, wrong);
    for (int round = 0; round < 2; ++round) {
        expectLoadFails(kOfferAttemptsFile, kInvalidOfflineQueueKey);
        const auto saved = documents().saveEncrypted(kOfferAttemptsFile, "[2]");
        ASSERT_FALSE(saved.has_value());
        EXPECT_EQ(saved.error(), QLatin1String(kInvalidOfflineQueueKey));
    }
    EXPECT_EQ(m_secrets.item(kKeyAccount), wrong);
    expectLoads(kRegisterDraftFile, "[]"); // a missing file needs no key
}

INSTANTIATE_TEST_SUITE_P(Lengths, WrongKeyLengthTest, ::testing::Values(0, 16, 31, 33, 64));

TEST_F(EncryptedDocumentsTest, DeletedKeyMakesOldFilesUndecryptableUntilSavedAgain) {
    for (const char* name : kAllDocuments)
        expectSaved(name, "[\"old\"]");
    m_secrets.erase(kKeyAccount);
    for (const char* name : kAllDocuments)
        expectLoadFails(name, kCouldNotDecrypt);
    EXPECT_EQ(m_secrets.writes(kKeyAccount), 2) << "one key at first, one new key after deletion";

    expectSaved(kOfflineQueueFile, "[\"new\"]");
    expectLoads(kOfflineQueueFile, "[\"new\"]");
    expectLoadFails(kRegisterDraftFile, kCouldNotDecrypt);
}

TEST_F(EncryptedDocumentsTest, KeychainFailuresAreReportedAndNothingReachesTheDisk) {
    m_secrets.failNext(MemorySecretStore::Operation::Write, QStringLiteral("user refused"));
    auto saved = documents().saveEncrypted(kOfflineQueueFile, "[1]");
    ASSERT_FALSE(saved.has_value());
    EXPECT_TRUE(saved.error().contains(QLatin1String("user refused")));
    EXPECT_FALSE(fs::exists(file(kOfflineQueueFile)));
    EXPECT_FALSE(fs::exists(file("offline-queue.pending")));

    expectSaved(kOfflineQueueFile, "[1]");
    const auto before = fileBytes(file(kOfflineQueueFile));
    m_secrets.failNext(MemorySecretStore::Operation::Read, QStringLiteral("keychain locked"), 2);
    saved = documents().saveEncrypted(kOfflineQueueFile, "[2]");
    ASSERT_FALSE(saved.has_value());
    EXPECT_TRUE(saved.error().contains(QLatin1String("keychain locked")));
    const auto loaded = documents().loadEncrypted(kOfflineQueueFile);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_TRUE(loaded.error().contains(QLatin1String("keychain locked")));
    EXPECT_EQ(fileBytes(file(kOfflineQueueFile)), before);
    expectLoads(kOfflineQueueFile, "[1]");
}

TEST_F(EncryptedDocumentsTest, AFailureThrownWhileHoldingTheLockMakesStorageUnavailable) {
    expectSaved(kOfflineQueueFile, "[1]");
    m_secrets.failNext(MemorySecretStore::Operation::Read, QString()); // throws
    EXPECT_ANY_THROW((void)documents().loadEncrypted(kOfflineQueueFile));

    for (const char* name : kAllDocuments) {
        expectLoadFails(name, kQueueStorageUnavailable);
        const auto saved = documents().saveEncrypted(name, "[2]");
        ASSERT_FALSE(saved.has_value());
        EXPECT_EQ(saved.error(), QLatin1String(kQueueStorageUnavailable));
    }
    // Nothing was read or written after the failure.
    EXPECT_EQ(m_secrets.reads(kKeyAccount), 2);
}

TEST_F(EncryptedDocumentsTest, DirectoryThatCannotBeCreatedIsReported) {
    // A file where the directory should be.
    const QString blocked = m_root.filePath(QStringLiteral("blocked"));
    writeFileBytes(blocked.toStdString(), "x");
    EncryptedDocuments documents(blocked + QStringLiteral("/inside"), m_secrets, m_lock);
    const auto loaded = documents.loadEncrypted(kOfflineQueueFile);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_TRUE(loaded.error().contains(QLatin1String("could not be created")));
    const auto saved = documents.saveEncrypted(kOfflineQueueFile, "[]");
    ASSERT_FALSE(saved.has_value());
    EXPECT_TRUE(saved.error().contains(QLatin1String("could not be created")));
}

TEST_F(EncryptedDocumentsTest, AFailedWriteKeepsTheCurrentDocument) {
    expectSaved(kOfflineQueueFile, "[\"kept\"]");
    // The pending sibling cannot be opened for writing: it is a directory.
    fs::create_directories(file("offline-queue.pending") / "x");
    const auto saved = documents().saveEncrypted(kOfflineQueueFile, "[\"lost\"]");
    ASSERT_FALSE(saved.has_value());
    EXPECT_TRUE(saved.error().startsWith(QLatin1String("open of ")));
    expectLoads(kOfflineQueueFile, "[\"kept\"]");
}

// Answering "[]" would let the next save replace the sales in the file.
TEST_F(EncryptedDocumentsTest, DocumentThatCannotBeExaminedOrReadIsAFailureNotAnEmptyQueue) {
    fs::create_directories(appDataDir().toStdString());
    fs::create_symlink(kOfflineQueueFile, file(kOfflineQueueFile)); // a loop
    auto loaded = documents().loadEncrypted(kOfflineQueueFile);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_TRUE(loaded.error().startsWith(QLatin1String("stat of ")))
        << loaded.error().toStdString();

    fs::create_directories(file(kOfferAttemptsFile));
    loaded = documents().loadEncrypted(kOfferAttemptsFile);
    ASSERT_FALSE(loaded.has_value());
    EXPECT_TRUE(loaded.error().startsWith(QLatin1String("read of ")))
        << loaded.error().toStdString();

    // A link to nothing is a document that does not exist.
    fs::create_symlink("elsewhere.velto", file(kRegisterDraftFile));
    expectLoads(kRegisterDraftFile, "[]");
}

} // namespace
} // namespace revodivi::host
