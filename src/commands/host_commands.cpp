#include "src/commands/host_commands.h"

#include "src/documents/storage_commands.h"
#include "src/scanner/scanner_commands.h"
#include "src/window/window_commands.h"

namespace revodivi::host {

namespace {

/// Commands whose area is not part of this build yet answer a plain text,
/// so the table always has all fourteen names with their argument keys.
void addUnavailable(CommandTable& table, std::string name, std::vector<ArgumentSpec> arguments) {
    const QString text =
        QStringLiteral("%1 is not available in this build").arg(QString::fromStdString(name));
    table.add({std::move(name), std::move(arguments),
               TaskHandler([text](CommandArguments) -> QCoro::Task<CommandResult> {
                   co_return commandError(text);
               })});
}

void addRestartCommand(CommandTable& table,
                       const std::function<std::expected<void, QString>()>& restart) {
    table.add({"restart_revodivi", {}, MainThreadHandler([restart](const CommandArguments&) {
                   if (!restart)
                       return commandError(
                           QStringLiteral("This command needs the terminal window"));
                   // On success the process is ending and the answer goes nowhere.
                   if (auto restarted = restart(); !restarted)
                       return commandError(restarted.error());
                   return CommandResult(Json(nullptr));
               })});
}

} // namespace

CommandTable buildHostCommands(const HostContext& context) {
    CommandTable table;
    const ArgumentSpec document{"queueJson", ArgumentType::Text};
    addUnavailable(table, "load_device_credentials", {});
    addUnavailable(table, "save_device_credentials", {{"credentialsJson", ArgumentType::Text}});
    addUnavailable(table, "clear_device_credentials", {});
    addUnavailable(table, "load_encrypted_queue", {});
    addUnavailable(table, "save_encrypted_queue", {document});
    addUnavailable(table, "load_offer_attempts", {});
    addUnavailable(table, "save_offer_attempts", {document});
    addUnavailable(table, "load_register_draft", {});
    addUnavailable(table, "save_register_draft", {document});
    addUnavailable(table, "get_scanner_status", {});
    addUnavailable(table, "request_scanner_access", {{"openSettings", ArgumentType::Boolean}});
    addScannerCommands(table, context.state, context.events);
    addStorageCommands(table, context.appDataDir);

    addWindowCommands(table, context.window, context.state);
    addRestartCommand(table, context.restart);
    return table;
}

} // namespace revodivi::host
