#include "terminal/state/stored_json.h"

#include "terminal/domain/json_number.h"

#include <cmath>

namespace revodivi::state {

bool isWithinStoredDepth(std::string_view text) {
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxStoredDepth)
                return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

StoredJson parseStoredText(std::string_view text, std::string_view invalidText,
                           ParserMessage parserMessage) {
    const auto refused = [&](std::string failure) {
        return StoredJson{.value = nullptr, .failure = std::move(failure)};
    };
    if (!isWithinStoredDepth(text))
        return refused(std::string(invalidText));
    try {
        return {.value = Json::parse(text.begin(), text.end()), .failure = std::nullopt};
    } catch (const Json::parse_error& error) {
        return refused(parserMessage == ParserMessage::Shown ? std::string(error.what())
                                                             : std::string(invalidText));
    } catch (const Json::exception&) {
        // A number beyond the range of a double, which JSON's grammar allows.
        return refused(std::string(invalidText));
    }
}

StoredJson parseStoredJson(const Json& answer, std::string_view invalidText,
                           ParserMessage parserMessage) {
    if (!answer.is_string())
        return {.value = nullptr, .failure = std::string(invalidText)};
    return parseStoredText(answer.get_ref<const std::string&>(), invalidText, parserMessage);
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
