// Realtime frames as the gateway decodes what a client sends, and the frames
// the gateway sends as the terminal decodes them. A text frame that decodes
// is no deeper than the gateway allows and encodes back to the same message;
// every message and broadcast the gateway encodes from it reads on the
// terminal as the same topic, event and payload.
#include "fuzz_check.h"
#include "gateway/realtime_frames.h"
#include "json_depth.h"
#include "terminal/backend/realtime_frames.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace gateway = revodivi::gateway;
namespace terminal = revodivi::backend;
using Json = nlohmann::ordered_json;
using revodivi::fuzz::depthOf;

namespace {

std::optional<std::string> reference(const Json& value) {
    return value.is_null() ? std::nullopt : std::optional(value.get<std::string>());
}

void checkOnTerminal(const gateway::PhoenixMessage& message) {
    const auto seen =
        terminal::decodeTextFrame(QString::fromUtf8(gateway::encodeTextFrame(message)));
    FUZZ_CHECK(seen.has_value());
    FUZZ_CHECK(seen->joinRef == reference(message.joinRef) && seen->ref == reference(message.ref));
    FUZZ_CHECK(seen->topic == message.topic && seen->event == message.event);
    FUZZ_CHECK(seen->payload == message.payload);

    const auto broadcast = terminal::decodeTextFrame(QString::fromUtf8(
        gateway::encodeTextBroadcast(message.topic, message.event, message.payload)));
    FUZZ_CHECK(broadcast.has_value() && broadcast->topic == message.topic);
    FUZZ_CHECK(terminal::broadcastEventName(*broadcast) == message.event);

    const auto binary = gateway::encodeUserBroadcast(message.topic, message.event, message.payload);
    FUZZ_CHECK(binary.has_value() == (message.topic.size() <= 255 && message.event.size() <= 255));
    if (binary) {
        const auto decoded = terminal::decodeBinaryBroadcast(*binary);
        FUZZ_CHECK(decoded && decoded->topic == message.topic && decoded->event == message.event);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray frame(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<gateway::PhoenixMessage> message = gateway::decodeTextFrame(frame);
    if (!message)
        return 0;
    // The gateway refuses frames nested deeper than 32 levels below the frame.
    FUZZ_CHECK(depthOf(message->payload) <= 32);
    const auto again = gateway::decodeTextFrame(gateway::encodeTextFrame(*message));
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->joinRef == message->joinRef && again->ref == message->ref);
    FUZZ_CHECK(again->topic == message->topic && again->event == message->event);
    FUZZ_CHECK(again->payload == message->payload);
    checkOnTerminal(*message);
    return 0;
}
