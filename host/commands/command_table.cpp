#include "host/commands/command_table.h"

#include <stdexcept>

namespace revodivi::host {

QString CommandArguments::text(const std::string& key) const {
    return QString::fromStdString(m_object.at(key).get<std::string>());
}

bool CommandArguments::boolean(const std::string& key) const {
    return m_object.at(key).get<bool>();
}

void CommandTable::add(Command command) {
    // A second registration would silently replace the first handler.
    auto name = command.name;
    if (!m_commands.try_emplace(name, std::move(command)).second)
        throw std::logic_error("Host command registered twice: " + name);
}

const Command* CommandTable::find(const std::string& name) const {
    const auto found = m_commands.find(name);
    return found == m_commands.end() ? nullptr : &found->second;
}

std::vector<std::string> CommandTable::names() const {
    std::vector<std::string> result;
    result.reserve(m_commands.size());
    for (const auto& [name, command] : m_commands)
        result.push_back(name);
    return result;
}

} // namespace revodivi::host
