#include "host/updates/http_fetch.h"
#include "host/updates/update_check.h"
#include "host/updates/update_download.h"
#include "tests/host/updates/updater_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <future>
#include <memory>
#include <optional>
#include <thread>

namespace revodivi::host {
namespace {

using namespace std::chrono_literals;
using namespace revodivi::host::testing;

constexpr auto kShortStall = 250ms;

/// What `task` ended with, or none when it has not ended within `deadline`:
/// a request that never ends fails the test instead of hanging it.
template <typename T>
std::optional<T> endedWithin(QCoro::Task<T> task, std::chrono::milliseconds deadline) {
    // Shared: a task still running after the deadline writes into it later.
    const auto outcome = std::make_shared<std::optional<T>>();
    auto watching = task.then([outcome](T value) { *outcome = std::move(value); });
    (void)QTest::qWaitFor([&] { return outcome->has_value(); }, static_cast<int>(deadline.count()));
    return *outcome;
}

/// Limits of time and size on what the update server sends.
class UpdateLimits : public UpdaterFlow {};

TEST_F(UpdateLimits, SilenceEndsACheckOrADownloadThatHasNoTimeLimit) {
    const auto updater =
        makeUpdater([](UpdaterConfig& config) { config.stallLimit = kShortStall; });
    // Accepts the request and never answers.
    m_server.respond(kManifestPath, {.stall = true});
    const auto check = endedWithin(updater->check(), 5s);
    ASSERT_TRUE(check.has_value()) << "the check is still waiting";
    ASSERT_FALSE(check->has_value());
    EXPECT_EQ(check->error(), QString::fromUtf8(kUpdateRequestStalled));

    // Sends part of the archive, then nothing.
    publish(manifest("0.3.19"));
    serveArchive(*s_archive, {.stallAfterBytes = 1000});
    const UpdateDescription update = found(*updater);
    m_events.clear();
    const auto bytes = endedWithin(
        updater->download(update.rid,
                          [this](const DownloadEvent& event) { m_events.push_back(event); }),
        5s);
    ASSERT_TRUE(bytes.has_value()) << "the download is still waiting";
    ASSERT_FALSE(bytes->has_value());
    EXPECT_EQ(bytes->error(), QString::fromUtf8(kUpdateRequestStalled));
    EXPECT_TRUE(m_events.empty() || m_events.back().kind != Kind::Finished);
    EXPECT_TRUE(downloads().empty());
}

TEST_F(UpdateLimits, ArchiveThatKeepsComingOutlastsTheStallLimit) {
    const auto updater =
        makeUpdater([](UpdaterConfig& config) { config.stallLimit = kShortStall; });
    publish(manifest("0.3.19"));
    // Never silent for long, but in all far longer than the stall limit.
    serveArchive(*s_archive, {.pieceIntervalMs = 40});
    const UpdateDescription update = found(*updater);
    QElapsedTimer elapsed;
    elapsed.start();
    const auto bytes = download(*updater, update.rid);
    ASSERT_TRUE(bytes.has_value()) << bytes.error().toStdString();
    EXPECT_GT(elapsed.elapsed(), 3 * kShortStall.count()) << "the archive came too fast to show";
    EXPECT_EQ(receivedBytes(), s_archive->size());
}

struct ManifestSizeCase {
    const char* name;
    qint64 size;
    bool announced;
    bool accepted;
};

void PrintTo(const ManifestSizeCase& c, std::ostream* out) {
    *out << c.name;
}

class ManifestSize : public UpdaterFlow, public ::testing::WithParamInterface<ManifestSizeCase> {};

TEST_P(ManifestSize, IsCappedWhetherOrNotItsLengthIsAnnounced) {
    const ManifestSizeCase& c = GetParam();
    // A valid manifest, its notes padded to the size wanted.
    Json document = manifest("0.3.19");
    document["notes"] = "";
    const auto bare = static_cast<qint64>(document.dump().size());
    ASSERT_LT(bare, c.size);
    document["notes"] = std::string(static_cast<std::size_t>(c.size - bare), 'n');
    const QByteArray body = QByteArray::fromStdString(document.dump());
    ASSERT_EQ(body.size(), c.size);
    m_server.respond(kManifestPath, {.body = body, .sendContentLength = c.announced});

    const auto updater = makeUpdater();
    const auto check = QCoro::waitFor(updater->check());
    if (c.accepted) {
        ASSERT_TRUE(check.has_value()) << check.error().toStdString();
        EXPECT_TRUE(check->has_value());
        return;
    }
    ASSERT_FALSE(check.has_value());
    EXPECT_EQ(check.error(), QString::fromUtf8(kUpdateManifestTooLarge));
}

INSTANTIATE_TEST_SUITE_P(
    Manifests, ManifestSize,
    ::testing::Values(ManifestSizeCase{"AtTheCap", kMaxManifestBytes, false, true},
                      ManifestSizeCase{"AnnouncedOverTheCap", kMaxManifestBytes + 1, true, false},
                      ManifestSizeCase{"UnannouncedOverTheCap", kMaxManifestBytes + 1, false,
                                       false},
                      ManifestSizeCase{"FarOverTheCap", 4 * kMaxManifestBytes, false, false}),
    [](const auto& row) { return std::string(row.param.name); });

/// Serves one GET with `total` bytes made up as they go and no length
/// header, from a thread of its own and as fast as the client takes them:
/// the pace is the loopback's, never that of the client's event loop.
class StreamingServer {
public:
    explicit StreamingServer(qint64 total) {
        std::promise<quint16> port;
        std::future<quint16> listening = port.get_future();
        m_thread = std::jthread(
            [total, port = std::move(port)]() mutable { serve(total, std::move(port)); });
        m_port = listening.get();
    }

    [[nodiscard]] QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/large.tar.gz").arg(m_port));
    }

private:
    static void serve(qint64 total, std::promise<quint16> port) {
        QTcpServer server;
        (void)server.listen(QHostAddress::LocalHost);
        port.set_value(server.serverPort());
        if (!server.waitForNewConnection(30000))
            return;
        const std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        QByteArray request;
        while (!request.contains("\r\n\r\n") && socket->waitForReadyRead(30000))
            request += socket->readAll();
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                      "Connection: close\r\n\r\n");
        const QByteArray piece(qsizetype{64} * 1024, 'a');
        for (qint64 sent = 0; sent < total; sent += piece.size()) {
            socket->write(piece.left(std::min<qint64>(piece.size(), total - sent)));
            // Keeps a little ahead of the client; a client gone ends it.
            while (socket->bytesToWrite() > 4 * piece.size())
                if (!socket->waitForBytesWritten(30000))
                    return;
        }
        socket->disconnectFromHost();
        if (socket->state() != QAbstractSocket::UnconnectedState)
            socket->waitForDisconnected(30000);
    }

    quint16 m_port = 0;
    std::jthread m_thread;
};

/// A figure of this process from /proc/self/status, in bytes.
qint64 memoryFigure(const QByteArray& name) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').front().toLongLong() * 1024;
    return -1;
}

/// Restarts the process's peak resident size (VmHWM) from what it is now.
bool resetPeakMemory() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

TEST_F(UpdateLimits, LargeArchiveServedFastStreamsToDiskInBoundedMemory) {
    constexpr qint64 kTotal = 256LL * 1024 * 1024;
    constexpr qint64 kMemoryBound = 64LL * 1024 * 1024;
    StreamingServer server(kTotal);
    QNetworkAccessManager network;
    const UpdaterConfig config = makeConfig();
    // Any signature: the download is over, and measured, before it is checked.
    ReleaseArchive release{.version = *parseSemanticVersion(QStringLiteral("0.3.19")),
                           .archive = {.url = server.url(), .signature = *s_signature}};

    qint64 received = 0;
    qint64 largestBuffer = -1;
    qint64 behindOnDisk = 0;
    DownloadProgress progress = [&](const DownloadEvent& event) {
        if (event.kind != Kind::Progress)
            return;
        if (largestBuffer < 0) {
            for (const QNetworkReply* reply : network.findChildren<QNetworkReply*>())
                largestBuffer = std::max(largestBuffer, reply->readBufferSize());
        }
        received += event.chunkLength;
        // What has arrived is on disk already, not gathered in memory.
        for (const auto& entry : fs::directory_iterator(downloadFolder()))
            behindOnDisk =
                std::max(behindOnDisk, received - static_cast<qint64>(entry.file_size()));
    };

    const qint64 before = memoryFigure("VmRSS");
    ASSERT_GT(before, 0);
    ASSERT_TRUE(resetPeakMemory());
    const auto downloaded = QCoro::waitFor(
        downloadRelease(network, config, std::move(release), {}, std::move(progress)));
    const qint64 peak = memoryFigure("VmHWM");

    ASSERT_FALSE(downloaded.has_value()) << "the bytes are not the signed archive";
    EXPECT_EQ(received, kTotal) << downloaded.error().toStdString();
    EXPECT_GT(largestBuffer, 0) << "the reply's buffer is unbounded";
    EXPECT_LE(largestBuffer, qint64{1024} * 1024);
    EXPECT_LE(behindOnDisk, qint64{1024} * 1024);
    EXPECT_LT(peak - before, kMemoryBound)
        << "grew by " << (peak - before) / (qint64{1024} * 1024) << " MiB";
    EXPECT_TRUE(downloads().empty());
}

} // namespace
} // namespace revodivi::host
