#include "host/commands/host_commands.h"

#include "host/documents/storage_commands.h"
#include "host/scanner/scanner_commands.h"
#include "host/window/window_commands.h"

namespace revodivi::host {

namespace {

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
    addScannerCommands(table, context.state, context.events);
    addStorageCommands(table, context.appDataDir);

    addWindowCommands(table, context.window, context.state);
    addRestartCommand(table, context.restart);
    return table;
}

} // namespace revodivi::host
