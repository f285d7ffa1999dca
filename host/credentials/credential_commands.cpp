#include "host/credentials/credential_commands.h"

#include "host/credentials/device_credentials.h"
#include "host/credentials/storage_command.h"

namespace revodivi::host {

void addCredentialCommands(CommandTable& table, SecretStore& secrets, QThreadPool& pool) {
    table.add({"load_device_credentials",
               {},
               storageCommand(pool, [&secrets](const CommandArguments&) -> CommandResult {
                   auto stored = loadDeviceCredentialsBlocking(secrets);
                   if (!stored)
                       return commandError(stored.error());
                   if (!stored->has_value())
                       return Json(nullptr);
                   return Json(std::move(**stored));
               })});
    table.add({"save_device_credentials",
               {{"credentialsJson", ArgumentType::Text}},
               storageCommand(pool, [&secrets](const CommandArguments& arguments) {
                   const std::string text = arguments.text("credentialsJson").toStdString();
                   return nullOrError(saveDeviceCredentialsBlocking(secrets, text));
               })});
    table.add(
        {"clear_device_credentials", {}, storageCommand(pool, [&secrets](const CommandArguments&) {
             return nullOrError(clearDeviceCredentialsBlocking(secrets));
         })});
}

} // namespace revodivi::host
