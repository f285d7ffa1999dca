#pragma once

#include "terminal/domain/backend_error.h"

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

inline constexpr auto kUnreadableRecordedResult =
    "The backend answered a recorded result that could not be read";

/// What an answer to "is anything recorded under this key?" says (the sale
/// and offer result look-ups).
enum class RecordedAnswer { Recorded, NotRecorded, Unreadable };

/// Only an object is a recorded result. Null, and the empty list by which
/// PostgREST may answer an empty set, mean nothing is recorded. Any other
/// shape says neither: taking it as recorded would drop a record that was
/// never sent, taking it as absent would send again on a guess.
[[nodiscard]] inline RecordedAnswer readRecordedAnswer(const Json& answer) {
    if (answer.is_object())
        return RecordedAnswer::Recorded;
    if (answer.is_null() || (answer.is_array() && answer.empty()))
        return RecordedAnswer::NotRecorded;
    return RecordedAnswer::Unreadable;
}

} // namespace revodivi::backend
