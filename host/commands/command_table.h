#pragma once

#include "host/commands/command_result.h"

#include <QCoroTask>

#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace revodivi::host {

enum class ArgumentType { Text, Boolean };

struct ArgumentSpec {
    std::string key;
    ArgumentType type;
};

/// Arguments of one call, already checked by the bridge against the command's
/// argument specs, so a handler reads them without further checks.
class CommandArguments {
public:
    explicit CommandArguments(Json object)
        : m_object(std::move(object)) {}

    [[nodiscard]] QString text(const std::string& key) const;
    [[nodiscard]] bool boolean(const std::string& key) const;

private:
    Json m_object;
};

/// Runs synchronously on the GUI thread inside the dispatch.
using MainThreadHandler = std::function<CommandResult(const CommandArguments&)>;
/// Runs as a task of its own; blocking work goes to the worker pool.
using TaskHandler = std::function<QCoro::Task<CommandResult>(CommandArguments)>;

struct Command {
    std::string name;
    std::vector<ArgumentSpec> arguments;
    std::variant<MainThreadHandler, TaskHandler> handler;
};

/// The fixed table of named host commands. Each name is registered once;
/// add() throws std::logic_error for a name already in the table, so two
/// areas can never silently compete for one command.
class CommandTable {
public:
    void add(Command command);
    [[nodiscard]] const Command* find(const std::string& name) const;
    [[nodiscard]] std::vector<std::string> names() const;

private:
    std::map<std::string, Command, std::less<>> m_commands;
};

} // namespace revodivi::host
