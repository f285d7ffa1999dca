#include "terminal/backend/release_channel.h"
#include "tests/support/fakes/fake_scheduler.h"
#include "tests/terminal/backend/scripted_realtime_server.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace revodivi::backend {
namespace {

using namespace std::chrono_literals;
using revodivi::testing::FakeScheduler;
using testing::ScriptedRealtimeServer;

constexpr auto kTopic = "realtime:velto-terminal-production-updates";

class ReleaseChannelTest : public ::testing::Test {
protected:
    void subscribe() {
        unsubscribe = channel.subscribe([this] { ++handlerCalls; });
    }

    /// Waits for the client's next message of `event` and returns it.
    RealtimeMessage awaitMessage(const std::string& event, std::size_t count = 1) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.messages(event).size() >= count; }, 5000))
            << "no " << event << " #" << count;
        const auto messages = server.messages(event);
        return messages.size() >= count ? messages[count - 1] : RealtimeMessage{};
    }

    void acceptJoin(const RealtimeMessage& join) {
        server.sendText({join.joinRef,
                         join.ref,
                         kTopic,
                         "phx_reply",
                         {{"status", "ok"}, {"response", {{"postgres_changes", Json::array()}}}}});
    }

    void waitForHandlerCalls(int expected) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return handlerCalls == expected; }, 5000))
            << "handler ran " << handlerCalls << " times, expected " << expected;
        QTest::qWait(20);
        EXPECT_EQ(handlerCalls, expected);
    }

    ScriptedRealtimeServer server;
    FakeScheduler scheduler;
    ReleaseChannel channel{server.url(), QStringLiteral("anon-key"), scheduler};
    std::function<void()> unsubscribe;
    int handlerCalls = 0;
};

TEST_F(ReleaseChannelTest, JoinsWithTheDocumentedFrameAndCallsTheHandlerOnce) {
    subscribe();
    const RealtimeMessage join = awaitMessage("phx_join");
    EXPECT_EQ(join.joinRef, "1");
    EXPECT_EQ(join.ref, "1");
    EXPECT_EQ(join.topic, kTopic);
    EXPECT_EQ(
        join.payload.dump(),
        R"({"config":{"broadcast":{"ack":false,"self":false},"presence":{"key":"","enabled":false},)"
        R"("postgres_changes":[],"private":false},"access_token":"anon-key"})");
    EXPECT_EQ(server.lastRequestUrl.query(), QStringLiteral("apikey=anon&vsn=2.0.0"));
    EXPECT_EQ(handlerCalls, 0) << "not before the join is accepted";
    acceptJoin(join);
    waitForHandlerCalls(1);
}

TEST_F(ReleaseChannelTest, ReleaseBroadcastsInBothFrameFormsReachTheHandler) {
    subscribe();
    acceptJoin(awaitMessage("phx_join"));
    waitForHandlerCalls(1);

    server.sendText(
        {std::nullopt,
         std::nullopt,
         kTopic,
         "broadcast",
         {{"type", "broadcast"}, {"event", "release"}, {"payload", {{"version", "0.3.19"}}}}});
    waitForHandlerCalls(2);
    server.sendText({std::nullopt,
                     std::nullopt,
                     kTopic,
                     "broadcast",
                     {{"type", "broadcast"}, {"event", "RELEASE"}, {"payload", Json::object()}}});
    waitForHandlerCalls(3);

    const QByteArray topic(kTopic);
    const QByteArray event("Release");
    const QByteArray metadata(R"({"id":"1"})");
    QByteArray frame;
    frame.append(char(4)).append(char(topic.size())).append(char(event.size()));
    frame.append(char(metadata.size())).append(char(1));
    frame.append(topic).append(event).append(metadata).append(R"({"version":"0.3.19"})");
    server.sendBinary(frame);
    waitForHandlerCalls(4);

    // Not releases, or not for this topic: ignored.
    server.sendText({std::nullopt,
                     std::nullopt,
                     kTopic,
                     "broadcast",
                     {{"type", "broadcast"}, {"event", "releases"}, {"payload", Json::object()}}});
    server.sendText({std::nullopt,
                     std::nullopt,
                     "realtime:other",
                     "broadcast",
                     {{"type", "broadcast"}, {"event", "release"}, {"payload", Json::object()}}});
    QByteArray truncated = frame.left(8);
    server.sendBinary(truncated);
    server.sendRaw(QStringLiteral("not json"));
    waitForHandlerCalls(4);
}

TEST_F(ReleaseChannelTest, RefusedOrUnansweredJoinsRetryWithBackoff) {
    subscribe();
    const RealtimeMessage first = awaitMessage("phx_join");
    server.sendText({first.joinRef,
                     first.ref,
                     kTopic,
                     "phx_reply",
                     {{"status", "error"}, {"response", {{"reason", "unauthorized"}}}}});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !scheduler.pendingDelays().empty() &&
                   std::ranges::count(scheduler.pendingDelays(), 1000ms) == 1;
        },
        5000));
    scheduler.advance(999ms);
    QTest::qWait(50);
    EXPECT_EQ(server.messages("phx_join").size(), 1u);
    scheduler.advance(1ms);
    const RealtimeMessage second = awaitMessage("phx_join", 2);
    EXPECT_NE(second.ref, first.ref) << "every join takes a new reference";

    // No reply at all: 10 s join time-out, then 2000 ms.
    scheduler.advance(10000ms);
    scheduler.advance(1999ms);
    QTest::qWait(50);
    EXPECT_EQ(server.messages("phx_join").size(), 2u);
    scheduler.advance(1ms);
    const RealtimeMessage third = awaitMessage("phx_join", 3);
    acceptJoin(third);
    waitForHandlerCalls(1);

    // A channel error after joining: rejoin, with the count restarted.
    server.sendText({third.joinRef, third.joinRef, kTopic, "phx_error", Json::object()});
    QTest::qWait(50);
    scheduler.advance(1000ms);
    acceptJoin(awaitMessage("phx_join", 4));
    waitForHandlerCalls(2);
}

TEST_F(ReleaseChannelTest, UnansweredHeartbeatReconnectsAndRejoinsWithoutResettingReferences) {
    subscribe();
    acceptJoin(awaitMessage("phx_join"));
    waitForHandlerCalls(1);

    scheduler.advance(25000ms);
    const RealtimeMessage beat = awaitMessage("heartbeat");
    EXPECT_EQ(beat.joinRef, std::nullopt);
    EXPECT_EQ(beat.topic, "phoenix");
    EXPECT_EQ(beat.ref, "2");
    server.sendText({std::nullopt,
                     beat.ref,
                     "phoenix",
                     "phx_reply",
                     {{"status", "ok"}, {"response", Json::object()}}});
    QTest::qWait(50);
    scheduler.advance(25000ms);
    const RealtimeMessage unanswered = awaitMessage("heartbeat", 2);
    EXPECT_EQ(unanswered.ref, "3");
    EXPECT_EQ(server.connections, 1);

    scheduler.advance(25000ms); // the previous heartbeat is still unanswered
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.disconnections == 1; }, 5000));
    scheduler.advance(1000ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.connections == 2; }, 5000));
    const RealtimeMessage rejoin = awaitMessage("phx_join", 2);
    EXPECT_EQ(rejoin.ref, "4") << "the reference counter survives reconnects";
    acceptJoin(rejoin);
    waitForHandlerCalls(2);
}

TEST_F(ReleaseChannelTest, LostConnectionsReconnectWithBackoffThatRestartsAfterSuccess) {
    subscribe();
    acceptJoin(awaitMessage("phx_join"));
    waitForHandlerCalls(1);

    const quint16 port = server.port();
    server.stopListening();
    server.dropClient();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return scheduler.pendingDelays() == std::vector{1000ms}; }, 5000));
    for (const auto delay : {1000ms, 2000ms, 5000ms, 10000ms}) {
        // Each refused attempt schedules the next one.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return scheduler.pendingDelays() == std::vector{delay}; }, 5000))
            << "waiting for the " << delay.count() << " ms attempt";
        scheduler.advance(delay);
    }
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return scheduler.pendingDelays() == std::vector{10000ms}; }, 5000));

    server.listenAgain(port);
    scheduler.advance(10000ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.connections == 2; }, 5000));
    acceptJoin(awaitMessage("phx_join", 2));
    waitForHandlerCalls(2);

    server.dropClient();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::ranges::count(scheduler.pendingDelays(), 1000ms) == 1; }, 5000))
        << "back-off restarts after a successful connection";
}

TEST_F(ReleaseChannelTest, UnsubscribeLeavesAndClosesTheSocket) {
    subscribe();
    const RealtimeMessage join = awaitMessage("phx_join");
    acceptJoin(join);
    waitForHandlerCalls(1);

    unsubscribe();
    const RealtimeMessage leave = awaitMessage("phx_leave");
    EXPECT_EQ(leave.joinRef, join.joinRef);
    EXPECT_EQ(leave.topic, kTopic);
    EXPECT_TRUE(leave.payload.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.disconnections == 1; }, 5000));
    QTest::qWait(50);
    EXPECT_TRUE(scheduler.pendingDelays().empty()) << "no reconnect after an asked close";
    unsubscribe(); // a second call does nothing
    EXPECT_EQ(server.messages("phx_leave").size(), 1u);
}

// A join reply is the backend's text: a status that is not text refuses
// the join like an error does, and the channel joins again.
TEST_F(ReleaseChannelTest, JoinReplyWithAStatusThatIsNotTextIsARefusal) {
    subscribe();
    const RealtimeMessage first = awaitMessage("phx_join");
    server.sendText({first.joinRef, first.ref, kTopic, "phx_reply", {{"status", 200}}});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::ranges::count(scheduler.pendingDelays(), 1000ms) == 1; }, 5000));
    scheduler.advance(1000ms);
    acceptJoin(awaitMessage("phx_join", 2));
    waitForHandlerCalls(1);
}

TEST(ReleaseChannelOpening, UpgradeThatIsNeverAnsweredIsAbandonedAndTriedAgain) {
    // The counters outlive the server, whose sockets close as it goes.
    int connections = 0;
    int closed = 0;
    // Accepts connections and never answers the upgrade request.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QObject::connect(&silent, &QTcpServer::newConnection, &silent, [&] {
        while (QTcpSocket* socket = silent.nextPendingConnection()) {
            ++connections;
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [&closed] { ++closed; });
        }
    });
    FakeScheduler scheduler;
    ReleaseChannel channel(
        QUrl(QStringLiteral("ws://127.0.0.1:%1/realtime/v1/websocket").arg(silent.serverPort())),
        QStringLiteral("anon-key"), scheduler);
    const auto unsubscribe = channel.subscribe([] {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return connections == 1; }, 5000));

    scheduler.advance(9999ms);
    EXPECT_EQ(scheduler.pendingDelays(), std::vector{10000ms}) << "only the opening's limit";
    scheduler.advance(1ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed == 1; }, 5000)) << "abandoned after 10 s";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return std::ranges::count(scheduler.pendingDelays(), 1000ms) == 1; }, 5000));
    scheduler.advance(1000ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return connections == 2; }, 5000)) << "and tried again";
    unsubscribe();
}

} // namespace
} // namespace revodivi::backend
