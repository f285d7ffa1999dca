#include "revodivi/state/stored_json.h"

#include "revodivi/domain/json_number.h"

#include <cmath>

namespace revodivi::state {

StoredJson parseStoredJson(const Json& answer) {
    if (!answer.is_string())
        return {.value = answer, .failure = std::nullopt};
    try {
        return {.value = Json::parse(answer.get_ref<const std::string&>()),
                .failure = std::nullopt};
    } catch (const Json::parse_error& error) {
        return {.value = nullptr, .failure = std::string(error.what())};
    }
}

StoredJson parseStoredJson(const Json& answer, const std::string& failureText) {
    StoredJson parsed = parseStoredJson(answer);
    if (parsed.failure)
        parsed.failure = failureText;
    return parsed;
}

std::string compactJsonText(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

const Json* memberOf(const Json& object, const char* name) {
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

bool isTextMember(const Json& object, const char* name) {
    const Json* member = memberOf(object, name);
    return member != nullptr && member->is_string();
}

bool isSafeIntegerValue(const Json* value) {
    return value != nullptr && value->is_number() && domain::isSafeInteger(value->get<double>());
}

bool isFiniteNumber(const Json* value) {
    return value != nullptr && value->is_number() && std::isfinite(value->get<double>());
}

} // namespace revodivi::state
