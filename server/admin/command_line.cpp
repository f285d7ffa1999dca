#include "server/admin/command_line.h"

#include <algorithm>
#include <sstream>

namespace revodivi::admin {

bool ParsedOptions::has(std::string_view name) const {
    return m_values.find(name) != m_values.end();
}

std::optional<std::string> ParsedOptions::value(std::string_view name) const {
    const auto found = m_values.find(name);
    if (found == m_values.end() || found->second.empty())
        return std::nullopt;
    return found->second.back();
}

std::vector<std::string> ParsedOptions::values(std::string_view name) const {
    const auto found = m_values.find(name);
    return found == m_values.end() ? std::vector<std::string>{} : found->second;
}

void ParsedOptions::add(const std::string& name, std::string value) {
    m_values[name].push_back(std::move(value));
}

std::expected<ParsedOptions, std::string>
parseOptions(std::span<const std::string> arguments, std::span<const OptionSpec> options,
             std::span<const PositionalSpec> positionals) {
    ParsedOptions parsed;
    bool optionsEnded = false;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        if (optionsEnded || !argument.starts_with("--")) {
            parsed.addPositional(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t equals = argument.find('=');
        const std::string name =
            argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const auto spec = std::ranges::find(options, name, &OptionSpec::name);
        if (spec == options.end())
            return std::unexpected("unknown option --" + name);
        if (parsed.has(name) && !spec->repeatable)
            return std::unexpected("--" + name + " is given twice");
        if (spec->valueName.empty()) {
            if (equals != std::string::npos)
                return std::unexpected("--" + name + " takes no value");
            parsed.add(name, {});
            continue;
        }
        if (equals != std::string::npos) {
            parsed.add(name, argument.substr(equals + 1));
        } else if (index + 1 < arguments.size()) {
            parsed.add(name, arguments[++index]);
        } else {
            return std::unexpected("--" + name + " needs a value (" + spec->valueName + ")");
        }
    }
    for (const OptionSpec& spec : options) {
        if (spec.required && !parsed.has(spec.name))
            return std::unexpected("--" + spec.name + " is required");
    }
    if (parsed.positionals().size() < positionals.size())
        return std::unexpected(positionals[parsed.positionals().size()].name + " is missing");
    if (parsed.positionals().size() > positionals.size())
        return std::unexpected("unexpected argument \"" + parsed.positionals()[positionals.size()] +
                               "\"");
    return parsed;
}

std::string optionHelp(std::string_view usage, std::span<const OptionSpec> options,
                       std::span<const PositionalSpec> positionals) {
    std::ostringstream text;
    text << "usage: " << usage;
    for (const PositionalSpec& positional : positionals)
        text << ' ' << positional.name;
    for (const OptionSpec& option : options) {
        if (option.required)
            text << " --" << option.name << ' ' << option.valueName;
    }
    text << " [options]\n";
    std::vector<std::pair<std::string, std::string>> lines;
    for (const PositionalSpec& positional : positionals)
        lines.emplace_back("  " + positional.name, positional.help);
    for (const OptionSpec& option : options) {
        std::string left = "  --" + option.name;
        if (!option.valueName.empty())
            left += ' ' + option.valueName;
        std::string help = option.help;
        if (option.required)
            help += " (required)";
        if (option.repeatable)
            help += " (may be repeated)";
        lines.emplace_back(std::move(left), std::move(help));
    }
    std::size_t width = 0;
    for (const auto& [left, help] : lines)
        width = std::max(width, left.size());
    for (const auto& [left, help] : lines)
        text << left << std::string(width + 2 - left.size(), ' ') << help << '\n';
    return text.str();
}

} // namespace revodivi::admin
