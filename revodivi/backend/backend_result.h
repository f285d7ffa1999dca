#pragma once

#include "revodivi/domain/backend_error.h"

#include <nlohmann/json.hpp>

#include <expected>

namespace revodivi::backend {

using Json = nlohmann::ordered_json;
using domain::BackendError;

template <typename T> using BackendResult = std::expected<T, BackendError>;

/// A procedure's answer as JSON. A struct of its own rather than a bare Json:
/// g++ 12 cannot instantiate a coroutine task of std::expected<Json, ...>.
struct RpcAnswer {
    Json json;
};

inline constexpr auto kNotConfigured = "Revodivi backend is not configured";

/// A failure whose outcome is unknown: the request never got an answer.
[[nodiscard]] inline BackendError transportFailure(std::string message) {
    return BackendError{.code = {}, .message = std::move(message), .details = {}, .hint = {}};
}

/// A failure of the client's own checks of an answer.
[[nodiscard]] inline BackendError checkFailure(std::string message) {
    return transportFailure(std::move(message));
}

} // namespace revodivi::backend
