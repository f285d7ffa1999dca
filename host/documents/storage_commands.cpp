#include "host/documents/storage_commands.h"

#include "host/commands/storage_task.h"
#include "host/credentials/credential_commands.h"
#include "host/credentials/storage_command.h"
#include "host/documents/storage_faults.h"

#include <csignal>

namespace revodivi::host {

namespace {

const ArgumentSpec kDocumentArgument{"queueJson", ArgumentType::Text};

/// A save as the development build's injected faults change it.
std::expected<void, QString> saveWithFaults(const EncryptedDocuments& documents,
                                            const std::string& fileName, const std::string& text,
                                            const StorageFaults& faults) {
    if (faults.failDraftClear && fileName == kRegisterDraftFile && text == "[]")
        return std::unexpected(QString::fromLatin1(kInjectedStorageFault));
    auto saved = documents.saveEncrypted(fileName, text);
    if (saved && faults.killAfterQueueSave && fileName == kOfflineQueueFile && text != "[]")
        std::raise(SIGKILL); // the power cut: nothing after the write runs
    return saved;
}

void addDocumentCommands(CommandTable& table, const EncryptedDocuments& documents,
                         std::string loadName, std::string saveName, std::string fileName,
                         QThreadPool& pool) {
    auto load = [documents, fileName](const CommandArguments&) -> CommandResult {
        auto text = documents.loadEncrypted(fileName);
        if (!text)
            return commandError(text.error());
        return Json(std::move(*text));
    };
    auto save = [documents, fileName,
                 faults = StorageFaults::fromEnvironment()](const CommandArguments& arguments) {
        const std::string text = arguments.text(kDocumentArgument.key).toStdString();
        return nullOrError(saveWithFaults(documents, fileName, text, faults));
    };
    table.add({std::move(loadName), {}, storageCommand(pool, std::move(load))});
    table.add({std::move(saveName), {kDocumentArgument}, storageCommand(pool, std::move(save))});
}

} // namespace

void addStorageCommands(CommandTable& table, const QString& appDataDir, SecretStore& secrets,
                        QueueIo& lock, QThreadPool& pool) {
    addCredentialCommands(table, secrets, pool);
    const EncryptedDocuments documents(appDataDir, secrets, lock);
    addDocumentCommands(table, documents, "load_encrypted_queue", "save_encrypted_queue",
                        kOfflineQueueFile, pool);
    addDocumentCommands(table, documents, "load_offer_attempts", "save_offer_attempts",
                        kOfferAttemptsFile, pool);
    addDocumentCommands(table, documents, "load_register_draft", "save_register_draft",
                        kRegisterDraftFile, pool);
}

void addStorageCommands(CommandTable& table, const QString& appDataDir) {
    addStorageCommands(table, appDataDir, systemSecretStore(), queueIo(), workerPool());
}

} // namespace revodivi::host
