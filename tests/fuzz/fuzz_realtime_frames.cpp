// Realtime frames as the terminal's release channel decodes them. The first
// byte picks a text frame (even) or a binary broadcast frame (odd). A frame
// that decodes must encode back to a frame that decodes to the same message,
// one nested far deeper than any message must not decode, and a binary
// frame's parts must lie inside the frame.
#include "fuzz_check.h"
#include "json_depth.h"
#include "terminal/backend/realtime_frames.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

using namespace revodivi::backend;

namespace {

bool sameMessage(const RealtimeMessage& left, const RealtimeMessage& right) {
    return left.joinRef == right.joinRef && left.ref == right.ref && left.topic == right.topic &&
           left.event == right.event && left.payload == right.payload;
}

void checkTextFrame(const QByteArray& bytes) {
    const std::optional<RealtimeMessage> message = decodeTextFrame(QString::fromUtf8(bytes));
    // A frame nested far deeper than any message is refused: its payload
    // could not be copied. Up to 64 levels below the frame are read.
    const std::size_t depth =
        revodivi::fuzz::depthOf(Json::parse(bytes.begin(), bytes.end(), nullptr, false));
    if (depth > 66)
        FUZZ_CHECK(!message.has_value());
    if (!message)
        return;
    const std::optional<RealtimeMessage> again = decodeTextFrame(encodeTextFrame(*message));
    FUZZ_CHECK(again.has_value() && sameMessage(*again, *message));
    if (const std::optional<std::string> event = broadcastEventName(*message)) {
        FUZZ_CHECK(message->event == "broadcast");
        FUZZ_CHECK(message->payload.at("event") == *event);
    }
}

void checkBinaryFrame(const QByteArray& frame) {
    const std::optional<BinaryBroadcast> broadcast = decodeBinaryBroadcast(frame);
    if (!broadcast)
        return;
    FUZZ_CHECK(frame.size() >= 5 && frame[0] == 4);
    const auto length = [&frame](int index) { return static_cast<std::uint8_t>(frame[index]); };
    FUZZ_CHECK(broadcast->topic.size() == length(1));
    FUZZ_CHECK(broadcast->event.size() == length(2));
    FUZZ_CHECK(5 + length(1) + length(2) + length(3) <= frame.size());
    FUZZ_CHECK(frame.mid(5, length(1)).toStdString() == broadcast->topic);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const QByteArray frame(reinterpret_cast<const char*>(data + 1),
                           static_cast<qsizetype>(size - 1));
    if (data[0] % 2 == 0)
        checkTextFrame(frame);
    else
        checkBinaryFrame(frame);
    return 0;
}
