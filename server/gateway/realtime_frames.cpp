#include "gateway/realtime_frames.h"

namespace revodivi::gateway {

namespace {

bool isReference(const nlohmann::ordered_json& value) {
    return value.is_null() || value.is_string();
}

std::string dump(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace

std::optional<PhoenixMessage> decodeTextFrame(const QByteArray& frame) {
    // Copying and writing a value recurse: a frame nested deeper than any
    // real message could exhaust the stack, so it is refused at parsing.
    constexpr int kMaxDepth = 32;
    bool tooDeep = false;
    const auto limitDepth = [&tooDeep](int depth, nlohmann::ordered_json::parse_event_t,
                                       nlohmann::ordered_json&) {
        tooDeep = tooDeep || depth > kMaxDepth;
        return !tooDeep;
    };
    const auto parsed =
        nlohmann::ordered_json::parse(frame.begin(), frame.end(), limitDepth, false);
    if (tooDeep || parsed.is_discarded() || !parsed.is_array() || parsed.size() != 5 ||
        !isReference(parsed[0]) || !isReference(parsed[1]) || !parsed[2].is_string() ||
        !parsed[3].is_string()) {
        return std::nullopt;
    }
    PhoenixMessage message;
    message.joinRef = parsed[0];
    message.ref = parsed[1];
    message.topic = parsed[2].get<std::string>();
    message.event = parsed[3].get<std::string>();
    message.payload = parsed[4];
    return message;
}

QByteArray encodeTextFrame(const PhoenixMessage& message) {
    nlohmann::ordered_json frame = nlohmann::ordered_json::array();
    frame.push_back(message.joinRef);
    frame.push_back(message.ref);
    frame.push_back(message.topic);
    frame.push_back(message.event);
    frame.push_back(message.payload);
    return QByteArray::fromStdString(dump(frame));
}

std::optional<QByteArray> encodeUserBroadcast(const std::string& topic, const std::string& event,
                                              const nlohmann::ordered_json& payload) {
    if (topic.size() > 255 || event.size() > 255) {
        return std::nullopt;
    }
    QByteArray frame;
    frame.append(char(4));
    frame.append(static_cast<char>(topic.size()));
    frame.append(static_cast<char>(event.size()));
    frame.append(char(0)); // no metadata
    frame.append(char(1)); // JSON payload
    frame.append(topic.data(), static_cast<qsizetype>(topic.size()));
    frame.append(event.data(), static_cast<qsizetype>(event.size()));
    frame.append(QByteArray::fromStdString(dump(payload)));
    return frame;
}

QByteArray encodeTextBroadcast(const std::string& topic, const std::string& event,
                               const nlohmann::ordered_json& payload) {
    PhoenixMessage message;
    message.topic = topic;
    message.event = "broadcast";
    message.payload = nlohmann::ordered_json::object();
    message.payload["type"] = "broadcast";
    message.payload["event"] = event;
    message.payload["payload"] = payload;
    return encodeTextFrame(message);
}

} // namespace revodivi::gateway
