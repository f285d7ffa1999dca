#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace revodivi::gateway {

// The HTTP status PostgREST gives a database error, by SQLSTATE, for a
// request made with the anonymous role.
[[nodiscard]] int httpStatusForSqlState(std::string_view sqlState);

// The one error body: {"code", "message", "details", "hint"}, absent texts as null.
[[nodiscard]] std::string errorBody(std::string_view code, std::string_view message,
                                    const std::optional<std::string>& details = std::nullopt,
                                    const std::optional<std::string>& hint = std::nullopt);

} // namespace revodivi::gateway
