#pragma once

#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace revodivi::admin {

/// One "--name value" option of a verb, or a flag when `valueName` is empty.
struct OptionSpec {
    std::string name;
    std::string valueName;
    std::string help;
    bool required = false;
    bool repeatable = false;
};

/// A positional argument of a verb; all of them are required.
struct PositionalSpec {
    std::string name;
    std::string help;
};

/// What a verb was given: option values by name, flags, positionals.
class ParsedOptions {
public:
    [[nodiscard]] bool has(std::string_view name) const;
    /// The option's value, or none when it was not given (a flag has "").
    [[nodiscard]] std::optional<std::string> value(std::string_view name) const;
    [[nodiscard]] std::vector<std::string> values(std::string_view name) const;
    [[nodiscard]] const std::vector<std::string>& positionals() const { return m_positionals; }

    void add(const std::string& name, std::string value);
    void addPositional(std::string value) { m_positionals.push_back(std::move(value)); }

private:
    std::map<std::string, std::vector<std::string>, std::less<>> m_values;
    std::vector<std::string> m_positionals;
};

/// Reads a verb's arguments: "--name value", "--name=value", flags, and the
/// positionals in order; "--" ends the options. Fails with a one-line text
/// for an unknown option, a missing value, a flag given a value, an option
/// given twice, a missing required option or the wrong number of
/// positionals. Text such as "-20" is a positional, not an option.
[[nodiscard]] std::expected<ParsedOptions, std::string>
parseOptions(std::span<const std::string> arguments, std::span<const OptionSpec> options,
             std::span<const PositionalSpec> positionals);

/// The usage and option lines of a verb's --help.
[[nodiscard]] std::string optionHelp(std::string_view usage, std::span<const OptionSpec> options,
                                     std::span<const PositionalSpec> positionals);

} // namespace revodivi::admin
