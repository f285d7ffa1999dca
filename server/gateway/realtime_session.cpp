#include "gateway/realtime_session.h"

#include "gateway/realtime_hub.h"
#include "gateway/request_auth.h"

#include <QWebSocket>

namespace revodivi::gateway {

namespace {

constexpr qint64 kMaxIncomingMessageBytes = 64 * 1024;

/// True only for a member that is the JSON value true.
bool isTrue(const nlohmann::ordered_json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

} // namespace

RealtimeSession::RealtimeSession(std::unique_ptr<QWebSocket> socket, RealtimeHub& hub,
                                 std::string anonKey)
    : m_socket(std::move(socket))
    , m_hub(hub)
    , m_anonKey(std::move(anonKey)) {
    m_socket->setMaxAllowedIncomingMessageSize(kMaxIncomingMessageBytes);
    m_socket->setMaxAllowedIncomingFrameSize(kMaxIncomingMessageBytes);
    connect(m_socket.get(), &QWebSocket::textMessageReceived, this,
            &RealtimeSession::onTextMessage);
    connect(m_socket.get(), &QWebSocket::disconnected, this, [this] { emit closed(this); });
}

RealtimeSession::~RealtimeSession() {
    if (m_socket) {
        m_socket->disconnect(this);
    }
}

bool RealtimeSession::hasJoined(const std::string& topic) const {
    return m_channels.contains(topic);
}

bool RealtimeSession::receivesOwnBroadcasts(const std::string& topic) const {
    const auto it = m_channels.find(topic);
    return it != m_channels.end() && it->second.self;
}

void RealtimeSession::sendText(const QByteArray& frame) {
    m_socket->sendTextMessage(QString::fromUtf8(frame));
}

void RealtimeSession::sendBinary(const QByteArray& frame) {
    m_socket->sendBinaryMessage(frame);
}

void RealtimeSession::reply(const PhoenixMessage& request, const std::string& status,
                            nlohmann::ordered_json response) {
    PhoenixMessage answer;
    answer.joinRef = request.joinRef;
    answer.ref = request.ref;
    answer.topic = request.topic;
    answer.event = "phx_reply";
    answer.payload = nlohmann::ordered_json::object();
    answer.payload["status"] = status;
    answer.payload["response"] = std::move(response);
    sendText(encodeTextFrame(answer));
}

void RealtimeSession::onTextMessage(const QString& text) {
    // Anyone holding the public key can send a frame: a malformed one must
    // never take the gateway down for every terminal.
    try {
        handleTextMessage(text);
    } catch (const nlohmann::json::exception&) {
    }
}

void RealtimeSession::handleTextMessage(const QString& text) {
    const auto message = decodeTextFrame(text.toUtf8());
    if (!message) {
        return; // not a Phoenix message; ignored as the reference server does
    }
    if (message->topic == "phoenix" && message->event == "heartbeat") {
        reply(*message, "ok", nlohmann::ordered_json::object());
    } else if (message->event == "phx_join") {
        join(*message);
    } else if (message->event == "phx_leave") {
        leave(*message);
    } else if (message->event == "broadcast") {
        clientBroadcast(*message);
    } else if (message->event == "access_token") {
        // The anonymous key never expires; nothing to refresh.
    }
}

void RealtimeSession::join(const PhoenixMessage& message) {
    if (message.topic.rfind("realtime:", 0) != 0 || message.topic.size() <= 9) {
        reply(message, "error", {{"reason", "unmatched topic"}});
        return;
    }
    const auto& payload = message.payload;
    if (payload.is_object() && payload.contains("access_token") &&
        !payload["access_token"].is_null() &&
        (!payload["access_token"].is_string() ||
         !equalSecrets(payload["access_token"].get<std::string>(), m_anonKey))) {
        reply(message, "error", {{"reason", "Invalid token"}});
        return;
    }
    Channel channel;
    channel.joinRef = message.joinRef;
    if (payload.is_object() && payload.contains("config") && payload["config"].is_object()) {
        const auto& config = payload["config"];
        if (config.contains("broadcast") && config["broadcast"].is_object()) {
            channel.self = isTrue(config["broadcast"], "self");
            channel.ack = isTrue(config["broadcast"], "ack");
        }
        if (isTrue(config, "private")) {
            reply(message, "error", {{"reason", "private channels need a signed-in user"}});
            return;
        }
    }
    m_channels[message.topic] = channel;
    nlohmann::ordered_json response = nlohmann::ordered_json::object();
    response["postgres_changes"] = nlohmann::ordered_json::array();
    reply(message, "ok", std::move(response));
}

void RealtimeSession::leave(const PhoenixMessage& message) {
    const auto it = m_channels.find(message.topic);
    nlohmann::ordered_json joinRef = it != m_channels.end() ? it->second.joinRef : message.joinRef;
    reply(message, "ok", nlohmann::ordered_json::object());
    if (it == m_channels.end()) {
        return;
    }
    m_channels.erase(it);
    PhoenixMessage closing;
    closing.joinRef = joinRef;
    closing.ref = joinRef;
    closing.topic = message.topic;
    closing.event = "phx_close";
    sendText(encodeTextFrame(closing));
}

void RealtimeSession::clientBroadcast(const PhoenixMessage& message) {
    const auto it = m_channels.find(message.topic);
    if (it == m_channels.end() || !message.payload.is_object()) {
        return;
    }
    const nlohmann::ordered_json event = message.payload.value("event", nlohmann::ordered_json());
    if (!event.is_string()) {
        return;
    }
    m_hub.relay(this, message.topic, event.get<std::string>(),
                message.payload.value("payload", nlohmann::ordered_json::object()));
    if (it->second.ack) {
        reply(message, "ok", nlohmann::ordered_json::object());
    }
}

} // namespace revodivi::gateway
