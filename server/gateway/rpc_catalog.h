#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace revodivi::gateway {

enum class ReturnKind { Void, Json, Scalar, SetOf };

struct RpcArgument {
    std::string name;
    std::string type; // as format_type() writes it
};

struct RpcFunction {
    std::uint64_t oid = 0;
    std::string schema;
    std::string name;
    std::vector<RpcArgument> arguments; // input arguments in declared order
    int defaults = 0;                   // the last `defaults` arguments are optional
    ReturnKind returns = ReturnKind::Json;
};

// The statement that calls a function with one set of named arguments: the
// request body is its only parameter ($1, JSON text) and it answers one row
// with one text column (the JSON result; empty for void).
struct RpcStatement {
    std::string name; // prepared-statement name, unique per function and key set
    std::string sql;
};

struct RpcMatch {
    enum class Outcome { Found, NotFound, Ambiguous };
    Outcome outcome = Outcome::NotFound;
    const RpcFunction* function = nullptr;
};

// The exposed functions, matched the PostgREST way: by name, then by the set
// of argument names in the body.
class RpcCatalog {
public:
    RpcCatalog() = default;
    explicit RpcCatalog(std::vector<RpcFunction> functions);

    [[nodiscard]] RpcMatch match(const std::string& name, const std::set<std::string>& keys) const;
    [[nodiscard]] RpcStatement statement(const RpcFunction& function,
                                         const std::set<std::string>& keys) const;
    [[nodiscard]] bool empty() const { return m_functions.empty(); }

private:
    std::multimap<std::string, RpcFunction> m_functions;
};

[[nodiscard]] std::string quoteIdentifier(const std::string& identifier);

} // namespace revodivi::gateway
