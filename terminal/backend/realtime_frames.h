#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>

namespace revodivi::backend {

using Json = nlohmann::ordered_json;

/// One message of the realtime protocol (serializer 2.0.0): the five
/// elements of a text frame. References are decimal texts or null.
struct RealtimeMessage {
    std::optional<std::string> joinRef;
    std::optional<std::string> ref;
    std::string topic;
    std::string event;
    Json payload = Json::object();
};

[[nodiscard]] QString encodeTextFrame(const RealtimeMessage& message);

/// Nothing when the text is not a five-element array of that shape, or
/// nests more than 64 levels below the frame.
[[nodiscard]] std::optional<RealtimeMessage> decodeTextFrame(const QString& text);

/// A user broadcast sent as a binary frame: its topic and its event name
/// (the payload is not needed by the terminal).
struct BinaryBroadcast {
    std::string topic;
    std::string event;
};

/// Nothing for frames of any other kind or with lengths past the frame's end.
[[nodiscard]] std::optional<BinaryBroadcast> decodeBinaryBroadcast(const QByteArray& frame);

/// The event name a broadcast message carries: the payload's `event` for
/// text frames of event "broadcast".
[[nodiscard]] std::optional<std::string> broadcastEventName(const RealtimeMessage& message);

} // namespace revodivi::backend
