#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>

#include <optional>
#include <string>

namespace revodivi::gateway {

// One message of the Phoenix channel protocol, serializer 2.0.0:
// [join_ref, ref, topic, event, payload].
struct PhoenixMessage {
    nlohmann::ordered_json joinRef; // text or null
    nlohmann::ordered_json ref;     // text or null
    std::string topic;
    std::string event;
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
};

[[nodiscard]] std::optional<PhoenixMessage> decodeTextFrame(const QByteArray& frame);
[[nodiscard]] QByteArray encodeTextFrame(const PhoenixMessage& message);

// The server's binary "user broadcast" frame: kind 4, the lengths of topic,
// event and metadata (one byte each), the payload encoding (1 = JSON), then
// topic, event, metadata and payload. None when a part is too long for its
// length byte.
[[nodiscard]] std::optional<QByteArray> encodeUserBroadcast(const std::string& topic,
                                                            const std::string& event,
                                                            const nlohmann::ordered_json& payload);

// The text form of the same broadcast.
[[nodiscard]] QByteArray encodeTextBroadcast(const std::string& topic, const std::string& event,
                                             const nlohmann::ordered_json& payload);

} // namespace revodivi::gateway
