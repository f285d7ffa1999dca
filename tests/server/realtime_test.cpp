#include "support/backend_test.h"

#include <QEventLoop>
#include <QTimer>
#include <QWebSocket>

#include <deque>

namespace revodivi::gateway::test {
namespace {

constexpr int waitMs = 10000;
const std::string releaseTopic = "realtime:velto-terminal-production-updates";

// A Phoenix V2 client written from the wire format, independent of the gateway's code.
class PhoenixClient {
public:
    explicit PhoenixClient(const std::string& query) {
        QObject::connect(&socket_, &QWebSocket::textMessageReceived,
                         [this](const QString& text) { texts_.push_back(text.toStdString()); });
        QObject::connect(&socket_, &QWebSocket::binaryMessageReceived,
                         [this](const QByteArray& data) { binaries_.push_back(data); });
        QObject::connect(&socket_, &QWebSocket::disconnected, [this] { ended_ = true; });
        QObject::connect(&socket_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
                         [this](QAbstractSocket::SocketError) { ended_ = true; });
        const BackendEnv& env = BackendEnv::get();
        socket_.open(
            QUrl(QString::fromStdString("ws://" + env.host + ":" + std::to_string(env.port) +
                                        "/realtime/v1/websocket?" + query)));
        waitFor([this] { return connected() || ended_; });
    }

    bool connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }

    void send(const Json& frame) { sendRaw(frame.dump()); }
    void sendRaw(const std::string& text) { socket_.sendTextMessage(QString::fromStdString(text)); }

    // The next text frame, or null after the time limit.
    Json nextText() {
        waitFor([this] { return !texts_.empty(); });
        if (texts_.empty()) {
            return nullptr;
        }
        Json frame = Json::parse(texts_.front());
        texts_.pop_front();
        return frame;
    }
    std::optional<QByteArray> nextBinary() {
        waitFor([this] { return !binaries_.empty(); });
        if (binaries_.empty()) {
            return std::nullopt;
        }
        QByteArray frame = binaries_.front();
        binaries_.pop_front();
        return frame;
    }
    Json join(const std::string& topic, const std::string& ref, const Json& token) {
        Json payload = {{"config",
                         {{"broadcast", {{"ack", false}, {"self", false}}},
                          {"presence", {{"key", ""}, {"enabled", false}}},
                          {"postgres_changes", Json::array()},
                          {"private", false}}}};
        if (!token.is_null()) {
            payload["access_token"] = token;
        }
        send(Json::array({ref, ref, topic, "phx_join", payload}));
        return nextText();
    }

    static void waitFor(const std::function<bool()>& done) {
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        deadline.start(waitMs);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done() || !deadline.isActive()) {
                loop.quit();
            }
        });
        poll.start(5);
        if (!done()) {
            loop.exec();
        }
    }

private:
    QWebSocket socket_;
    std::deque<std::string> texts_;
    std::deque<QByteArray> binaries_;
    bool ended_ = false;
};

std::string keyQuery() {
    return "apikey=" + BackendEnv::get().anonKey + "&vsn=2.0.0";
}

HttpAnswer broadcast(const Json& body) {
    HttpClient client;
    auto answer = client.request("POST", "/__revodivi/broadcast", body.dump(), client.keyHeaders());
    EXPECT_TRUE(answer.has_value());
    return answer.value_or(HttpAnswer{});
}

TEST(RealtimeTest, JoinHeartbeatAndLeave) {
    PhoenixClient client(keyQuery());
    ASSERT_TRUE(client.connected());
    const Json reply = client.join(releaseTopic, "1", BackendEnv::get().anonKey);
    ASSERT_TRUE(reply.is_array()) << reply.dump();
    EXPECT_EQ(reply,
              Json::parse(R"(["1","1","realtime:velto-terminal-production-updates","phx_reply",)"
                          R"({"status":"ok","response":{"postgres_changes":[]}}])"));

    client.send(Json::parse(R"([null,"2","phoenix","heartbeat",{}])"));
    EXPECT_EQ(client.nextText(),
              Json::parse(R"([null,"2","phoenix","phx_reply",{"status":"ok","response":{}}])"));

    client.send(Json::array({"1", "3", releaseTopic, "phx_leave", Json::object()}));
    const Json left = client.nextText();
    EXPECT_EQ(left[1], "3");
    EXPECT_EQ(left[3], "phx_reply");
    EXPECT_EQ(left[4]["status"], "ok");
    const Json closing = client.nextText();
    EXPECT_EQ(closing[3], "phx_close");
    // After leaving, broadcasts no longer arrive.
    EXPECT_EQ(broadcast({{"payload", {{"version", "0.3.19"}}}}).json()["delivered"], 0);
}

TEST(RealtimeTest, JoinWithAnotherTokenIsRefused) {
    PhoenixClient client(keyQuery());
    const Json reply = client.join(releaseTopic, "1", "not-the-key");
    EXPECT_EQ(reply[3], "phx_reply");
    EXPECT_EQ(reply[4]["status"], "error");
    EXPECT_TRUE(reply[4]["response"].contains("reason"));
}

TEST(RealtimeTest, MalformedFramesDoNotStopTheGateway) {
    PhoenixClient client(keyQuery());
    ASSERT_TRUE(client.connected());
    // Members of the wrong type, a broadcast without a text event, a frame
    // nested far deeper than any message.
    client.send(Json::parse(
        R"([null,"1","realtime:x","phx_join",{"config":{"private":"yes","broadcast":{"self":1}}}])"));
    client.nextText();
    client.send(Json::parse(R"([null,"2","realtime:x","broadcast",{"event":7}])"));
    std::string deep(5000, '[');
    deep += std::string(5000, ']');
    client.sendRaw(R"([null,"3","phoenix","heartbeat",)" + deep + "]");

    PhoenixClient second(keyQuery());
    ASSERT_TRUE(second.connected()) << "the gateway is still running";
    second.send(Json::parse(R"([null,"9","phoenix","heartbeat",{}])"));
    EXPECT_EQ(second.nextText(),
              Json::parse(R"([null,"9","phoenix","phx_reply",{"status":"ok","response":{}}])"));
}

TEST(RealtimeTest, HandshakeWithoutTheKeyIsRefused) {
    HttpClient http;
    const auto answer = http.request("GET", "/realtime/v1/websocket?vsn=2.0.0", "",
                                     {{"Upgrade", "websocket"},
                                      {"Connection", "Upgrade"},
                                      {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="},
                                      {"Sec-WebSocket-Version", "13"}});
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->status, 401);
    PhoenixClient client("vsn=2.0.0");
    EXPECT_FALSE(client.connected());
}

TEST(RealtimeTest, ReleaseBroadcastArrivesAsTextAndAsBinaryFrame) {
    PhoenixClient client(keyQuery());
    ASSERT_EQ(client.join(releaseTopic, "1", nullptr)[4]["status"], "ok");
    PhoenixClient elsewhere(keyQuery());
    ASSERT_EQ(elsewhere.join("realtime:another-channel", "1", nullptr)[4]["status"], "ok");

    EXPECT_EQ(
        broadcast({{"payload", {{"version", "0.3.19"}}}, {"form", "text"}}).json()["delivered"], 1);
    const Json text = client.nextText();
    EXPECT_EQ(
        text,
        Json::parse(R"([null,null,"realtime:velto-terminal-production-updates","broadcast",)"
                    R"({"type":"broadcast","event":"release","payload":{"version":"0.3.19"}}])"));

    EXPECT_EQ(
        broadcast({{"payload", {{"version", "0.3.20"}}}, {"form", "binary"}}).json()["delivered"],
        1);
    const auto binary = client.nextBinary();
    ASSERT_TRUE(binary.has_value());
    const QByteArray& frame = *binary;
    ASSERT_GE(frame.size(), 5);
    EXPECT_EQ(frame[0], 4);
    const int topicLength = static_cast<unsigned char>(frame[1]);
    const int eventLength = static_cast<unsigned char>(frame[2]);
    const int metaLength = static_cast<unsigned char>(frame[3]);
    EXPECT_EQ(frame[4], 1);
    EXPECT_EQ(frame.mid(5, topicLength).toStdString(), releaseTopic);
    EXPECT_EQ(frame.mid(5 + topicLength, eventLength), "release");
    const QByteArray payload = frame.mid(5 + topicLength + eventLength + metaLength);
    EXPECT_EQ(Json::parse(payload.toStdString()), Json::parse(R"({"version":"0.3.20"})"));
}

TEST(RealtimeTest, NewReleaseRowIsBroadcastAndItsManifestPublished) {
    PhoenixClient client(keyQuery());
    ASSERT_EQ(client.join(releaseTopic, "1", nullptr)[4]["status"], "ok");
    Database db;
    const Json manifest = {
        {"version", "0.4.0"},
        {"notes", "Faster checkout"},
        {"pub_date", "2025-02-01T10:00:00Z"},
        {"platforms",
         {{"darwin-aarch64",
           {{"url", "https://example.invalid/r.tar.gz"}, {"signature", "c2ln"}}}}}};
    db.query("SELECT revodivi.publish_release($1::jsonb)", {manifest.dump()});

    const Json frame = client.nextText();
    ASSERT_TRUE(frame.is_array()) << "no broadcast";
    EXPECT_EQ(frame[2], releaseTopic);
    EXPECT_EQ(frame[3], "broadcast");
    EXPECT_EQ(frame[4]["event"], "release");
    EXPECT_EQ(frame[4]["payload"]["version"], "0.4.0");

    HttpClient http;
    const auto served = http.request(
        "GET", "/storage/v1/object/public/velto-terminal-updates/production/latest.json");
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(served->status, 200);
    EXPECT_EQ(nlohmann::json::parse(served->body), nlohmann::json::parse(manifest.dump()));
}

} // namespace
} // namespace revodivi::gateway::test
