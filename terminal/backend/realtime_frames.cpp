#include "terminal/backend/realtime_frames.h"

namespace revodivi::backend {

namespace {

constexpr unsigned char kUserBroadcastKind = 4;
constexpr int kBinaryHeaderSize = 5;
/// Far deeper than any message of the protocol: the gateway takes frames of
/// up to 32 levels and may wrap such a payload in a broadcast.
constexpr int kMaxFrameDepth = 64;

Json reference(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
}

std::optional<std::optional<std::string>> readReference(const Json& value) {
    if (value.is_null())
        return std::optional<std::string>();
    if (value.is_string())
        return std::optional<std::string>(value.get<std::string>());
    return std::nullopt;
}

} // namespace

QString encodeTextFrame(const RealtimeMessage& message) {
    const Json frame = Json::array({reference(message.joinRef), reference(message.ref),
                                    message.topic, message.event, message.payload});
    return QString::fromStdString(frame.dump());
}

std::optional<RealtimeMessage> decodeTextFrame(const QString& text) {
    // Copying a value recurses: the payload of a frame nested far deeper than
    // any message would exhaust the stack when it is copied out, so such a
    // frame is refused while it is parsed.
    bool tooDeep = false;
    const auto limitDepth = [&tooDeep](int depth, Json::parse_event_t, Json&) {
        tooDeep = tooDeep || depth > kMaxFrameDepth;
        return !tooDeep;
    };
    const Json frame = Json::parse(text.toStdString(), limitDepth, false);
    if (tooDeep || !frame.is_array() || frame.size() != 5 || !frame[2].is_string() ||
        !frame[3].is_string())
        return std::nullopt;
    const auto joinRef = readReference(frame[0]);
    const auto ref = readReference(frame[1]);
    if (!joinRef || !ref)
        return std::nullopt;
    return RealtimeMessage{*joinRef, *ref, frame[2].get<std::string>(), frame[3].get<std::string>(),
                           frame[4]};
}

std::optional<BinaryBroadcast> decodeBinaryBroadcast(const QByteArray& frame) {
    if (frame.size() < kBinaryHeaderSize ||
        static_cast<unsigned char>(frame[0]) != kUserBroadcastKind)
        return std::nullopt;
    const auto length = [&frame](int index) { return static_cast<unsigned char>(frame[index]); };
    const int topicLength = length(1);
    const int eventLength = length(2);
    const int metadataLength = length(3);
    if (frame.size() < kBinaryHeaderSize + topicLength + eventLength + metadataLength)
        return std::nullopt;
    return BinaryBroadcast{frame.mid(kBinaryHeaderSize, topicLength).toStdString(),
                           frame.mid(kBinaryHeaderSize + topicLength, eventLength).toStdString()};
}

std::optional<std::string> broadcastEventName(const RealtimeMessage& message) {
    if (message.event != "broadcast" || !message.payload.is_object())
        return std::nullopt;
    const auto event = message.payload.find("event");
    if (event == message.payload.end() || !event->is_string())
        return std::nullopt;
    return event->get<std::string>();
}

} // namespace revodivi::backend
