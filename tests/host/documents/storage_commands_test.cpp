#include "host/commands/command_bridge.h"
#include "host/credentials/keychain_entry.h"
#include "host/documents/storage_commands.h"
#include "tests/support/fakes/memory_secret_store.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QThreadPool>

namespace revodivi::host {
namespace {

using revodivi::testing::MemorySecretStore;

struct DocumentCommands {
    const char* load;
    const char* save;
    const char* file;
};

constexpr DocumentCommands kDocumentCommands[] = {
    {"load_encrypted_queue", "save_encrypted_queue", "offline-queue.velto"},
    {"load_offer_attempts", "save_offer_attempts", "offer-attempts.velto"},
    {"load_register_draft", "save_register_draft", "register-draft.velto"},
};

class StorageCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        CommandTable table;
        addStorageCommands(table, m_root.path(), m_secrets, m_lock, m_pool);
        m_bridge.emplace(std::move(table));
    }

    CommandResult call(const char* name, Json arguments = Json::object()) {
        return QCoro::waitFor(m_bridge->invoke(name, std::move(arguments)));
    }

    void expectAnswer(const char* name, const Json& expected, Json arguments = Json::object()) {
        const CommandResult answer = call(name, std::move(arguments));
        ASSERT_TRUE(answer.has_value()) << name << ": " << answer.error().toStdString();
        EXPECT_EQ(*answer, expected) << name;
    }
    void expectError(const char* name, const char* expected, Json arguments = Json::object()) {
        const CommandResult answer = call(name, std::move(arguments));
        ASSERT_FALSE(answer.has_value()) << name << " answered " << answer->dump();
        EXPECT_EQ(answer.error(), QLatin1String(expected)) << name;
    }

    QTemporaryDir m_root;
    MemorySecretStore m_secrets;
    QueueIo m_lock;
    QThreadPool m_pool;
    std::optional<CommandBridge> m_bridge;
};

TEST_F(StorageCommandsTest, FreshInstallationAnswersEmptyDocumentsAndNoCredentials) {
    for (const auto& commands : kDocumentCommands)
        expectAnswer(commands.load, Json("[]"));
    expectAnswer("load_device_credentials", Json(nullptr));
    expectAnswer("clear_device_credentials", Json(nullptr));
}

TEST_F(StorageCommandsTest, EachDocumentCommandPairUsesItsOwnFile) {
    for (const auto& commands : kDocumentCommands) {
        const std::string text = std::string("[ \"") + commands.file + "\" ]";
        expectAnswer(commands.save, Json(nullptr), {{"queueJson", text}});
        EXPECT_TRUE(QFile::exists(m_root.filePath(QLatin1String(commands.file))));
    }
    for (const auto& commands : kDocumentCommands)
        expectAnswer(commands.load, Json(std::string("[ \"") + commands.file + "\" ]"));
}

TEST_F(StorageCommandsTest, FailuresAnswerTheirPlainText) {
    expectError("save_register_draft", "Invalid offline queue", {{"queueJson", "{}"}});
    expectError("save_device_credentials", "Invalid device credentials",
                {{"credentialsJson", "not json"}});
    m_secrets.put(QLatin1String(kOfflineQueueKeyAccount), QByteArray(16, 'k'));
    expectError("save_offer_attempts", "Invalid offline queue key", {{"queueJson", "[]"}});
}

TEST_F(StorageCommandsTest, CredentialsRoundTripAsUnparsedText) {
    const std::string credentials = "{ \"deviceId\" : \"d-1\", \"deviceToken\" : \"t\" }";
    expectAnswer("save_device_credentials", Json(nullptr), {{"credentialsJson", credentials}});
    expectAnswer("load_device_credentials", Json(credentials));
    expectAnswer("clear_device_credentials", Json(nullptr));
    expectAnswer("load_device_credentials", Json(nullptr));
}

TEST_F(StorageCommandsTest, AJobThatThrowsAnswersTaskFailedAndLocksDocumentStorage) {
    expectAnswer("save_encrypted_queue", Json(nullptr), {{"queueJson", "[1]"}});
    m_secrets.failNext(MemorySecretStore::Operation::Read, QString()); // throws once
    expectError("load_encrypted_queue", "Secure storage task failed");

    for (const auto& commands : kDocumentCommands) {
        expectError(commands.load, "Queue storage is unavailable");
        expectError(commands.save, "Queue storage is unavailable", {{"queueJson", "[]"}});
    }
    // Credentials hold no document lock and keep working.
    expectAnswer("save_device_credentials", Json(nullptr), {{"credentialsJson", "{}"}});
    expectAnswer("load_device_credentials", Json("{}"));

    m_secrets.failNext(MemorySecretStore::Operation::Read, QString());
    expectError("load_device_credentials", "Secure storage task failed");
}

} // namespace
} // namespace revodivi::host
