#pragma once

#include <nlohmann/json.hpp>

#include <QCoroTask>

#include <expected>
#include <string>

namespace revodivi::state {

using Json = nlohmann::ordered_json;

/// A host command's answer: a JSON value or the host's plain error text. A
/// class rather than std::expected<Json, ...>, which g++ 12 cannot carry
/// through a coroutine task.
class HostAnswer {
public:
    HostAnswer() = default;
    HostAnswer(Json value)
        : m_answer(std::move(value)) {}
    HostAnswer(std::unexpected<std::string> failure)
        : m_answer(std::move(failure)) {}

    [[nodiscard]] bool has_value() const { return m_answer.has_value(); }
    explicit operator bool() const { return has_value(); }
    [[nodiscard]] const Json& operator*() const { return *m_answer; }
    [[nodiscard]] const Json* operator->() const { return &*m_answer; }
    [[nodiscard]] const std::string& error() const { return m_answer.error(); }

private:
    std::expected<Json, std::string> m_answer;
};

/// The terminal's only way to the native host: its named commands. Stores
/// take a null bridge to mean "running without the host".
class HostBridge {
public:
    virtual ~HostBridge() = default;
    [[nodiscard]] virtual QCoro::Task<HostAnswer> invoke(std::string command, Json arguments) = 0;
};

inline constexpr auto kNativeStorageRequired = "Native storage is required";

} // namespace revodivi::state
