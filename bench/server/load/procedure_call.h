#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace revodivi::bench {

/// One remote procedure call of a register: the procedure and its named
/// arguments, as the terminal sends them.
struct ProcedureCall {
    std::string procedure;
    nlohmann::ordered_json arguments = nlohmann::ordered_json::object();
};

/// How a call ended, read as the terminal reads it.
struct CallAnswer {
    enum class Kind {
        Done,
        /// Refused for good (SQLSTATE P0001, 22, 23, 28 or 42).
        Refused,
        /// No answer, or a failure that leaves the outcome open.
        Unknown,
    };
    Kind kind = Kind::Unknown;
    /// The procedure's value as JSON text ("null" for SQL NULL), or the
    /// error's text.
    std::string body;
    std::string code;
};

/// The terminal's rule: which failure codes are refusals.
[[nodiscard]] CallAnswer::Kind kindOfFailure(const std::string& code);

/// Carries calls to the backend, by the gateway or straight to PostgreSQL.
class Transport {
public:
    using Done = std::function<void(CallAnswer)>;
    virtual ~Transport() = default;
    virtual void call(const ProcedureCall& call, Done done) = 0;
    /// Drops whatever connection it holds (the next call opens one again).
    virtual void reset() {}
};

} // namespace revodivi::bench
