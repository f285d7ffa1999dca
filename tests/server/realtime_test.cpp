#include "support/backend_test.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QWebSocket>

#include <deque>

namespace revodivi::gateway::test {
namespace {

// Long enough for the gateway to reconnect to the database.
constexpr int kWaitMs = 15000;
const std::string kReleaseTopic = "realtime:velto-terminal-production-updates";

// A Phoenix V2 client written from the wire format, independent of the gateway's code.
class PhoenixClient {
public:
    explicit PhoenixClient(const std::string& query) {
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived,
                         [this](const QString& text) { m_texts.push_back(text.toStdString()); });
        QObject::connect(&m_socket, &QWebSocket::binaryMessageReceived,
                         [this](const QByteArray& data) { m_binaries.push_back(data); });
        QObject::connect(&m_socket, &QWebSocket::disconnected, [this] { m_ended = true; });
        QObject::connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
                         [this](QAbstractSocket::SocketError) { m_ended = true; });
        const BackendEnv& env = BackendEnv::get();
        m_socket.open(
            QUrl(QString::fromStdString("ws://" + env.host + ":" + std::to_string(env.port) +
                                        "/realtime/v1/websocket?" + query)));
        waitFor([this] { return connected() || m_ended; });
    }

    bool connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

    void send(const Json& frame) { sendRaw(frame.dump()); }
    void sendRaw(const std::string& text) {
        m_socket.sendTextMessage(QString::fromStdString(text));
    }

    // The next text frame, or null after the time limit.
    Json nextText() {
        waitFor([this] { return !m_texts.empty(); });
        if (m_texts.empty()) {
            return nullptr;
        }
        Json frame = Json::parse(m_texts.front());
        m_texts.pop_front();
        return frame;
    }
    std::optional<QByteArray> nextBinary() {
        waitFor([this] { return !m_binaries.empty(); });
        if (m_binaries.empty()) {
            return std::nullopt;
        }
        QByteArray frame = m_binaries.front();
        m_binaries.pop_front();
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
        deadline.start(kWaitMs);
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
    QWebSocket m_socket;
    std::deque<std::string> m_texts;
    std::deque<QByteArray> m_binaries;
    bool m_ended = false;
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
    const Json reply = client.join(kReleaseTopic, "1", BackendEnv::get().anonKey);
    ASSERT_TRUE(reply.is_array()) << reply.dump();
    EXPECT_EQ(reply,
              Json::parse(R"(["1","1","realtime:velto-terminal-production-updates","phx_reply",)"
                          R"({"status":"ok","response":{"postgres_changes":[]}}])"));

    client.send(Json::parse(R"([null,"2","phoenix","heartbeat",{}])"));
    EXPECT_EQ(client.nextText(),
              Json::parse(R"([null,"2","phoenix","phx_reply",{"status":"ok","response":{}}])"));

    client.send(Json::array({"1", "3", kReleaseTopic, "phx_leave", Json::object()}));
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
    const Json reply = client.join(kReleaseTopic, "1", "not-the-key");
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
    ASSERT_EQ(client.join(kReleaseTopic, "1", nullptr)[4]["status"], "ok");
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
    EXPECT_EQ(frame.mid(5, topicLength).toStdString(), kReleaseTopic);
    EXPECT_EQ(frame.mid(5 + topicLength, eventLength), "release");
    const QByteArray payload = frame.mid(5 + topicLength + eventLength + metaLength);
    EXPECT_EQ(Json::parse(payload.toStdString()), Json::parse(R"({"version":"0.3.20"})"));
}

// What a terminal finds when it checks for an update.
Json servedManifest() {
    HttpClient http;
    const auto served = http.request(
        "GET", "/storage/v1/object/public/velto-terminal-updates/production/latest.json");
    if (!served || served->status != 200) {
        return nullptr;
    }
    return Json::parse(served->body, nullptr, false);
}

Json releaseManifest(const std::string& version, const std::string& notes) {
    return {{"version", version},
            {"notes", notes},
            {"pub_date", "2025-02-01T10:00:00Z"},
            {"platforms",
             {{"darwin-aarch64",
               {{"url", "https://example.invalid/r.tar.gz"}, {"signature", "c2ln"}}}}}};
}

// The version of the next release announced on the channel, or "" when none
// comes in time.
std::string nextAnnouncedVersion(PhoenixClient& client) {
    const Json frame = client.nextText();
    if (!frame.is_array() || frame.size() != 5 || frame[2] != kReleaseTopic ||
        frame[3] != "broadcast" || frame[4]["event"] != "release") {
        return {};
    }
    return frame[4]["payload"]["version"].get<std::string>();
}

// Both as JSON values: the table keeps the manifest as jsonb, which orders
// its members its own way.
void expectServed(const Json& manifest) {
    EXPECT_EQ(nlohmann::json::parse(servedManifest().dump()),
              nlohmann::json::parse(manifest.dump()));
}

TEST(RealtimeTest, RecordedReleaseIsServedThenAnnounced) {
    // Notification payloads end at 8000 bytes; long notes (here in Arabic,
    // two bytes a letter) go well past that.
    std::string longNotes;
    while (longNotes.size() < 12000) {
        longNotes += "إصلاحات وتحسينات في الدفع السريع. ";
    }
    const struct {
        const char* name;
        Json manifest;
    } cases[] = {{"short notes", releaseManifest("0.4.0", "Faster checkout")},
                 {"notes past the notification limit", releaseManifest("0.4.1", longNotes)}};
    PhoenixClient client(keyQuery());
    ASSERT_EQ(client.join(kReleaseTopic, "1", nullptr)[4]["status"], "ok");
    Database db;
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        db.query("SELECT revodivi.publish_release($1::jsonb)", {entry.manifest.dump()});
        EXPECT_EQ(nextAnnouncedVersion(client), entry.manifest["version"]);
        // Announced only once served: a terminal checking on the
        // announcement finds the new release.
        expectServed(entry.manifest);
    }
}

// The release folder made unwritable for as long as the object lives: a
// plain file takes its place.
class BlockedReleaseFolder {
public:
    BlockedReleaseFolder()
        : m_folder(QString::fromStdString(BackendEnv::get().storageDir) +
                   QStringLiteral("/velto-terminal-updates/production"))
        , m_aside(m_folder + QStringLiteral(".aside")) {
        m_blocked = QDir().rename(m_folder, m_aside) && QFile(m_folder).open(QIODevice::WriteOnly);
    }
    ~BlockedReleaseFolder() {
        QFile::remove(m_folder);
        QDir().rename(m_aside, m_folder);
    }
    BlockedReleaseFolder(const BlockedReleaseFolder&) = delete;
    BlockedReleaseFolder& operator=(const BlockedReleaseFolder&) = delete;

    [[nodiscard]] bool blocked() const { return m_blocked; }

private:
    QString m_folder;
    QString m_aside;
    bool m_blocked = false;
};

TEST(RealtimeTest, PublishFailsLoudlyWhenTheManifestCannotBeWritten) {
    PhoenixClient client(keyQuery());
    ASSERT_EQ(client.join(kReleaseTopic, "1", nullptr)[4]["status"], "ok");
    Database db;
    const std::string publishAndWait = "CALL revodivi.publish_release_and_wait($1::jsonb)";
    const Json live = releaseManifest("0.5.0", "Live");
    ASSERT_TRUE(db.tryQuery(publishAndWait, {live.dump()}).has_value());
    ASSERT_EQ(nextAnnouncedVersion(client), "0.5.0");

    const Json failing = releaseManifest("0.5.1", "Cannot be written");
    {
        const BlockedReleaseFolder folder;
        ASSERT_TRUE(folder.blocked());
        const auto published = db.tryQuery(publishAndWait, {failing.dump()});
        ASSERT_FALSE(published.has_value()) << "the publish reported success";
        EXPECT_NE(published.error().find("Release 0.5.1 was not published: the release manifest "
                                         "could not be written"),
                  std::string::npos)
            << published.error();
    }
    // Nothing went out: the live release is still served, and the next
    // announcement is of the next release.
    expectServed(live);
    const Json next = releaseManifest("0.5.2", "Next");
    ASSERT_TRUE(db.tryQuery(publishAndWait, {next.dump()}).has_value());
    EXPECT_EQ(nextAnnouncedVersion(client), "0.5.2");
    expectServed(next);
    // The failed version may be published again once the storage is fixed.
    ASSERT_TRUE(db.tryQuery(publishAndWait, {failing.dump()}).has_value());
    EXPECT_EQ(nextAnnouncedVersion(client), "0.5.1");
    expectServed(failing);
}

TEST(RealtimeTest, ReleaseRecordedWhileTheListenerReconnectsIsCaughtUp) {
    PhoenixClient client(keyQuery());
    ASSERT_EQ(client.join(kReleaseTopic, "1", nullptr)[4]["status"], "ok");
    Database db;
    // What a database restart does to the gateway: every session of its
    // login role ends, the listening one among them.
    const std::string sessions = db.scalar(
        "SELECT array_agg(pid)::text FROM pg_stat_activity WHERE usename = 'authenticator'");
    ASSERT_FALSE(sessions.empty());
    db.query("SELECT pg_terminate_backend(pid) FROM unnest($1::int[]) AS pid", {sessions});
    PhoenixClient::waitFor([&] {
        return db.scalar("SELECT count(*) FROM pg_stat_activity WHERE pid = ANY ($1::int[])",
                         {sessions}) == "0";
    });

    const Json manifest = releaseManifest("0.6.0", "Recorded while nobody listened");
    db.query("SELECT revodivi.publish_release($1::jsonb)", {manifest.dump()});
    EXPECT_EQ(nextAnnouncedVersion(client), "0.6.0");
    expectServed(manifest);
}

} // namespace
} // namespace revodivi::gateway::test
