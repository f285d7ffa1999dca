#include "terminal/domain/json_fields.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace revodivi::domain {

const Json* findMember(const Json& object, std::string_view key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(std::string(key));
    return found == object.end() ? nullptr : &*found;
}

std::string readText(const Json& object, std::string_view key) {
    const Json* member = findMember(object, key);
    return member != nullptr && member->is_string() ? member->get<std::string>() : std::string();
}

std::optional<std::string> readOptionalText(const Json& object, std::string_view key) {
    const Json* member = findMember(object, key);
    if (member == nullptr || !member->is_string()) {
        return std::nullopt;
    }
    return member->get<std::string>();
}

JsonNumber readNumber(const Json& object, std::string_view key) {
    const Json* member = findMember(object, key);
    return member == nullptr ? std::numeric_limits<double>::quiet_NaN() : numberFromJson(*member);
}

std::optional<JsonNumber> readOptionalNumber(const Json& object, std::string_view key) {
    const Json* member = findMember(object, key);
    if (member == nullptr || member->is_null()) {
        return std::nullopt;
    }
    return numberFromJson(*member);
}

bool readBool(const Json& object, std::string_view key) {
    const Json* member = findMember(object, key);
    return member != nullptr && member->is_boolean() && member->get<bool>();
}

Json numberToJson(JsonNumber value) {
    if (!std::isfinite(value)) {
        return nullptr;
    }
    // 2^63 is exact as a double; integral values below it fit an int64_t.
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (std::trunc(value) == value && value >= -kTwoTo63 && value < kTwoTo63) {
        return static_cast<std::int64_t>(value);
    }
    return value;
}

JsonNumber numberFromJson(const Json& value) {
    if (!value.is_number()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return value.get<double>();
}

void requireObject(const Json& value, std::string_view recordName) {
    if (!value.is_object()) {
        throw std::invalid_argument(std::string(recordName) + " must be a JSON object");
    }
}

} // namespace revodivi::domain
