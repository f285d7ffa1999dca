#include "gateway/rpc_catalog.h"

#include <algorithm>

namespace revodivi::gateway {

std::string quoteIdentifier(const std::string& identifier) {
    std::string quoted = "\"";
    for (char c : identifier) {
        if (c == '"') {
            quoted += '"';
        }
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

RpcCatalog::RpcCatalog(std::vector<RpcFunction> functions) {
    for (RpcFunction& function : functions) {
        std::string name = function.name;
        m_functions.emplace(std::move(name), std::move(function));
    }
}

RpcMatch RpcCatalog::match(const std::string& name, const std::set<std::string>& keys) const {
    RpcMatch result;
    const auto [first, last] = m_functions.equal_range(name);
    for (auto it = first; it != last; ++it) {
        const RpcFunction& function = it->second;
        const auto requiredCount =
            function.arguments.size() - static_cast<size_t>(function.defaults);
        bool fits = true;
        std::set<std::string> names;
        for (size_t i = 0; i < function.arguments.size(); ++i) {
            names.insert(function.arguments[i].name);
            if (i < requiredCount && !keys.contains(function.arguments[i].name)) {
                fits = false;
            }
        }
        fits = fits && std::all_of(keys.begin(), keys.end(),
                                   [&](const std::string& key) { return names.contains(key); });
        if (!fits) {
            continue;
        }
        if (result.function) {
            result.outcome = RpcMatch::Outcome::Ambiguous;
            return result;
        }
        result.outcome = RpcMatch::Outcome::Found;
        result.function = &function;
    }
    return result;
}

RpcStatement RpcCatalog::statement(const RpcFunction& function,
                                   const std::set<std::string>& keys) const {
    std::string columns;
    std::string arguments;
    std::string nameSuffix;
    for (size_t i = 0; i < function.arguments.size(); ++i) {
        const RpcArgument& argument = function.arguments[i];
        if (!keys.contains(argument.name)) {
            continue;
        }
        const std::string quoted = quoteIdentifier(argument.name);
        if (!columns.empty()) {
            columns += ", ";
            arguments += ", ";
        }
        columns += quoted + " " + argument.type;
        arguments += quoted + " := _args." + quoted;
        nameSuffix += "_" + std::to_string(i);
    }
    const std::string call = quoteIdentifier(function.schema) + "." +
                             quoteIdentifier(function.name) + "(" + arguments + ")";
    // The body is read into typed columns the way PostgREST reads it.
    const std::string source = columns.empty()
                                   ? std::string()
                                   : " FROM json_to_record($1::json) AS _args(" + columns + ")";
    const std::string unusedParameter =
        columns.empty() ? " WHERE $1::json IS NOT NULL OR true" : "";

    RpcStatement statement;
    statement.name = "rpc" + std::to_string(function.oid) + nameSuffix;
    switch (function.returns) {
    case ReturnKind::Void:
        statement.sql = "SELECT '' FROM (SELECT " + call + source + ") AS _call" + unusedParameter;
        break;
    case ReturnKind::Json:
        statement.sql = "SELECT (" + call + ")::text" + source + unusedParameter;
        break;
    case ReturnKind::Scalar:
        statement.sql = "SELECT to_json(" + call + ")::text" + source + unusedParameter;
        break;
    case ReturnKind::SetOf: {
        const std::string from = columns.empty() ? " FROM " + call + " AS _row" + unusedParameter
                                                 : " FROM json_to_record($1::json) AS _args(" +
                                                       columns + "), LATERAL " + call + " AS _row";
        statement.sql = "SELECT coalesce(json_agg(_row), '[]')::text" + from;
        break;
    }
    }
    return statement;
}

} // namespace revodivi::gateway
