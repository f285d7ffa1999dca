#include "host/commands/command_bridge.h"

namespace revodivi::host {

namespace {

bool hasType(const Json& value, ArgumentType type) {
    switch (type) {
    case ArgumentType::Text:
        return value.is_string();
    case ArgumentType::Boolean:
        return value.is_boolean();
    }
    return false;
}

const char* typeName(ArgumentType type) {
    return type == ArgumentType::Text ? "a text" : "a boolean";
}

} // namespace

std::expected<CommandArguments, QString> checkArguments(const Command& command,
                                                        const Json& arguments) {
    if (!arguments.is_object())
        return std::unexpected(QStringLiteral("Command %1 takes one JSON object of arguments")
                                   .arg(QString::fromStdString(command.name)));
    for (const auto& spec : command.arguments) {
        const auto found = arguments.find(spec.key);
        if (found == arguments.end())
            return std::unexpected(
                QStringLiteral("Command %1 is missing the argument %2")
                    .arg(QString::fromStdString(command.name), QString::fromStdString(spec.key)));
        if (!hasType(*found, spec.type))
            return std::unexpected(QStringLiteral("Argument %1 of command %2 must be %3")
                                       .arg(QString::fromStdString(spec.key),
                                            QString::fromStdString(command.name),
                                            QString::fromLatin1(typeName(spec.type))));
    }
    return CommandArguments(arguments);
}

QCoro::Task<CommandResult> CommandBridge::invoke(std::string name, Json arguments) const {
    const Command* command = m_table.find(name);
    if (command == nullptr)
        co_return commandError(
            QStringLiteral("Unknown command %1").arg(QString::fromStdString(name)));
    auto checked = checkArguments(*command, arguments);
    if (!checked)
        co_return std::unexpected(checked.error());
    if (const auto* mainThread = std::get_if<MainThreadHandler>(&command->handler))
        co_return (*mainThread)(*checked);
    co_return co_await std::get<TaskHandler>(command->handler)(std::move(*checked));
}

} // namespace revodivi::host
