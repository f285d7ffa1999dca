#include "gateway/error_mapping.h"

#include <algorithm>
#include <array>

namespace revodivi::gateway {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

int httpStatusForSqlState(std::string_view sqlState) {
    // A procedure may choose its status by raising "PTnnn".
    if (sqlState.size() == 5 && startsWith(sqlState, "PT") &&
        std::all_of(sqlState.begin() + 2, sqlState.end(),
                    [](char c) { return c >= '0' && c <= '9'; })) {
        const int status =
            (sqlState[2] - '0') * 100 + (sqlState[3] - '0') * 10 + (sqlState[4] - '0');
        if (status >= 100 && status <= 599) {
            return status;
        }
    }
    if (sqlState == "P0001") {
        return 400;
    }
    if (startsWith(sqlState, "P0")) {
        return 500;
    }
    if (sqlState == "23503" || sqlState == "23505") {
        return 409;
    }
    if (startsWith(sqlState, "23") || startsWith(sqlState, "22")) {
        return 400;
    }
    if (startsWith(sqlState, "28")) {
        return 403;
    }
    if (sqlState == "42883" || sqlState == "42P01") {
        return 404;
    }
    if (sqlState == "42501") {
        return 401;
    }
    if (startsWith(sqlState, "08")) {
        return 503;
    }
    if (sqlState == "53400") {
        return 500;
    }
    if (startsWith(sqlState, "53") || sqlState == "57P01") {
        return 503;
    }
    static constexpr std::array<std::string_view, 10> kServerClasses{"25", "38", "39", "40", "54",
                                                                     "55", "57", "58", "XX", "P0"};
    if (std::any_of(kServerClasses.begin(), kServerClasses.end(),
                    [&](std::string_view cls) { return startsWith(sqlState, cls); })) {
        return 500;
    }
    return 400;
}

std::string errorBody(std::string_view code, std::string_view message,
                      const std::optional<std::string>& details,
                      const std::optional<std::string>& hint) {
    nlohmann::ordered_json body;
    body["code"] = std::string(code);
    body["message"] = std::string(message);
    body["details"] = details ? nlohmann::ordered_json(*details) : nlohmann::ordered_json(nullptr);
    body["hint"] = hint ? nlohmann::ordered_json(*hint) : nlohmann::ordered_json(nullptr);
    return body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace revodivi::gateway
