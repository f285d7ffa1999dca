// The documents on a real Secret Service, and the storage commands of
// revodivi-ctl end to end (run through tests/support/with-keyring.sh).

#include "host/credentials/keychain_entry.h"
#include "host/documents/document_cipher.h"
#include "host/documents/encrypted_documents.h"
#include "host/documents/queue_key.h"
#include "tests/host/credentials/private_keyring.h"
#include "tests/host/documents/document_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace revodivi::host {
namespace {

namespace fs = std::filesystem;
using testing::permissionBits;

const QString kKeyAccount = QString::fromLatin1(kOfflineQueueKeyAccount);

class KeychainDocumentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::requirePrivateKeyring();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(systemSecretStore().remove(kKeyAccount).has_value());
        ASSERT_TRUE(
            systemSecretStore().remove(QLatin1String(kDeviceCredentialsAccount)).has_value());
    }

    [[nodiscard]] EncryptedDocuments documents() {
        return {m_root.path(), systemSecretStore(), m_lock};
    }
    [[nodiscard]] std::optional<QByteArray> storedKey() {
        auto read = systemSecretStore().read(kKeyAccount);
        EXPECT_TRUE(read.has_value());
        return read.value_or(std::nullopt);
    }

    QTemporaryDir m_root;
    QueueIo m_lock;
};

TEST_F(KeychainDocumentsTest, FirstSaveCreatesA32ByteKeyItemThatLaterCallsReuse) {
    EXPECT_EQ(documents().loadEncrypted(kOfflineQueueFile).value(), "[]");
    EXPECT_FALSE(storedKey().has_value()) << "loading a missing file created a key";

    ASSERT_TRUE(documents().saveEncrypted(kOfflineQueueFile, "[ 1 ]").has_value());
    const auto key = storedKey();
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->size(), 32);
    ASSERT_TRUE(documents().saveEncrypted(kRegisterDraftFile, "[2]").has_value());
    EXPECT_EQ(storedKey(), key);
    EXPECT_EQ(documents().loadEncrypted(kOfflineQueueFile).value(), "[ 1 ]");
    EXPECT_EQ(documents().loadEncrypted(kRegisterDraftFile).value(), "[2]");
}

TEST_F(KeychainDocumentsTest, SixteenByteKeyIsRefusedAndKept) {
    ASSERT_TRUE(documents().saveEncrypted(kOfferAttemptsFile, "[]").has_value());
    ASSERT_TRUE(systemSecretStore().write(kKeyAccount, QByteArray(16, '\x01')).has_value());
    EXPECT_EQ(documents().loadEncrypted(kOfferAttemptsFile).error(),
              QLatin1String(kInvalidOfflineQueueKey));
    EXPECT_EQ(documents().saveEncrypted(kOfferAttemptsFile, "[]").error(),
              QLatin1String(kInvalidOfflineQueueKey));
    EXPECT_EQ(storedKey(), QByteArray(16, '\x01'));
}

TEST_F(KeychainDocumentsTest, DeletedKeyItemGivesOldFilesUpAndANewKeyTakesOver) {
    ASSERT_TRUE(documents().saveEncrypted(kOfflineQueueFile, "[\"old\"]").has_value());
    const auto oldKey = storedKey();
    ASSERT_TRUE(systemSecretStore().remove(kKeyAccount).has_value());

    EXPECT_EQ(documents().loadEncrypted(kOfflineQueueFile).error(),
              QLatin1String(kCouldNotDecrypt));
    const auto newKey = storedKey();
    ASSERT_TRUE(newKey.has_value());
    EXPECT_NE(newKey, oldKey);
    ASSERT_TRUE(documents().saveEncrypted(kOfflineQueueFile, "[\"new\"]").has_value());
    EXPECT_EQ(documents().loadEncrypted(kOfflineQueueFile).value(), "[\"new\"]");
}

/// revodivi-ctl as a shell user runs it, in the private HOME of the wrapper.
class CtlStorageTest : public KeychainDocumentsTest {
protected:
    struct Run {
        int exitCode = -1;
        QString out;
        QString err;
    };

    static Run ctl(const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral(REVODIVI_CTL_PATH), arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
                QString::fromUtf8(process.readAllStandardError()).trimmed()};
    }

    static QString appDataDir() {
        return QDir(qEnvironmentVariable("XDG_DATA_HOME"))
            .filePath(QStringLiteral("com.velto.revodivi"));
    }
};

TEST_F(CtlStorageTest, DocumentsAndCredentialsFromTheShell) {
    ASSERT_TRUE(qEnvironmentVariable("HOME").contains(QLatin1String("revodivi-keyring")))
        << "refusing to run outside the private home of the wrapper";
    QDir(appDataDir()).removeRecursively();

    Run run = ctl({QStringLiteral("load_encrypted_queue")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("\"[]\""));
    run = ctl({QStringLiteral("load_device_credentials")});
    EXPECT_EQ(run.out, QStringLiteral("null"));

    run = ctl({QStringLiteral("save_encrypted_queue"), QStringLiteral(R"({"queueJson":"[]"})")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("null"));
    const fs::path queue = fs::path(appDataDir().toStdString()) / "offline-queue.velto";
    EXPECT_EQ(fs::file_size(queue), 45U);
    EXPECT_EQ(permissionBits(queue), 0600U);
    run = ctl({QStringLiteral("load_encrypted_queue")});
    EXPECT_EQ(run.out, QStringLiteral("\"[]\""));

    run = ctl({QStringLiteral("save_register_draft"), QStringLiteral(R"({"queueJson":"{}"})")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, QStringLiteral("Invalid offline queue"));

    run = ctl({QStringLiteral("save_device_credentials"),
               QStringLiteral(R"({"credentialsJson":"{ \"deviceId\": \"d\" }"})")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    run = ctl({QStringLiteral("load_device_credentials")});
    EXPECT_EQ(run.out, QStringLiteral(R"("{ \"deviceId\": \"d\" }")"));
    // The token never reaches the screen.
    run = ctl({QStringLiteral("save_device_credentials"),
               QStringLiteral(
                   R"({"credentialsJson":"{\"deviceId\":\"d\",\"deviceToken\":\"s3cr3t\"}"})")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    run = ctl({QStringLiteral("load_device_credentials")});
    EXPECT_EQ(run.out, QStringLiteral(R"("{\"deviceId\":\"d\",\"deviceToken\":\"(hidden)\"}")"));
    run = ctl({QStringLiteral("clear_device_credentials")});
    EXPECT_EQ(run.out, QStringLiteral("null"));
    run = ctl({QStringLiteral("load_device_credentials")});
    EXPECT_EQ(run.out, QStringLiteral("null"));
}

} // namespace
} // namespace revodivi::host
