#pragma once

#include "terminal/domain/json_fields.h"

#include <optional>
#include <string>

namespace revodivi::domain {

/// The one failure shape of every remote procedure (the PostgREST error
/// object). An empty `code` means no answer was received.
struct BackendError {
    std::string code;
    std::string message;
    std::optional<std::string> details;
    std::optional<std::string> hint;

    friend bool operator==(const BackendError&, const BackendError&) = default;
};

/// `details` and `hint` are written as null when absent.
void to_json(Json& json, const BackendError& error);
void from_json(const Json& json, BackendError& error);

} // namespace revodivi::domain
