#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <expected>

namespace revodivi::host {

using Json = nlohmann::ordered_json;

/// What a host command answers: a JSON value, or a plain English error text
/// meant for diagnosis (the interface shows its own localised message).
///
/// It has the interface of std::expected<Json, QString> but is a class of its
/// own: g++ 12 cannot instantiate a coroutine task of std::expected<Json, ...>
/// (the unconstrained comparison operators of both types recurse).
class CommandResult {
public:
    /// A successful null answer (tasks need a default value).
    CommandResult() = default;
    CommandResult(Json value)
        : m_result(std::move(value)) {}
    CommandResult(std::unexpected<QString> failure)
        : m_result(std::move(failure)) {}

    [[nodiscard]] bool has_value() const { return m_result.has_value(); }
    explicit operator bool() const { return has_value(); }
    [[nodiscard]] const Json& value() const { return m_result.value(); }
    [[nodiscard]] const Json& operator*() const { return *m_result; }
    [[nodiscard]] const Json* operator->() const { return &*m_result; }
    [[nodiscard]] const QString& error() const { return m_result.error(); }

private:
    std::expected<Json, QString> m_result;
};

[[nodiscard]] inline CommandResult commandError(QString text) {
    return std::unexpected(std::move(text));
}

} // namespace revodivi::host
