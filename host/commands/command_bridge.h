#pragma once

#include "host/commands/command_table.h"

namespace revodivi::host {

/// Dispatches calls by exact command name. The bridge refuses an unknown
/// name, a missing argument or one of the wrong type with its own text before
/// any command code runs. Main-thread commands complete before invoke()
/// returns its task; the others run as tasks of their own.
class CommandBridge {
public:
    explicit CommandBridge(CommandTable table)
        : m_table(std::move(table)) {}

    [[nodiscard]] QCoro::Task<CommandResult> invoke(std::string name, Json arguments) const;

    [[nodiscard]] const CommandTable& table() const { return m_table; }

private:
    CommandTable m_table;
};

/// The bridge's own check of a call, exposed for the command-line tool.
[[nodiscard]] std::expected<CommandArguments, QString> checkArguments(const Command& command,
                                                                      const Json& arguments);

} // namespace revodivi::host
