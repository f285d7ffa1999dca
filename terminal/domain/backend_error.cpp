#include "terminal/domain/backend_error.h"

namespace revodivi::domain {

void to_json(Json& json, const BackendError& error) {
    json = Json::object();
    json["code"] = error.code;
    json["message"] = error.message;
    json["details"] = error.details ? Json(*error.details) : Json(nullptr);
    json["hint"] = error.hint ? Json(*error.hint) : Json(nullptr);
}

void from_json(const Json& json, BackendError& error) {
    requireObject(json, "BackendError");
    error.code = readText(json, "code");
    error.message = readText(json, "message");
    error.details = readOptionalText(json, "details");
    error.hint = readOptionalText(json, "hint");
}

} // namespace revodivi::domain
