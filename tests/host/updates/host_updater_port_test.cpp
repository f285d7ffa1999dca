#include "host/commands/command_bridge.h"
#include "host/commands/command_host_bridge.h"
#include "host/commands/host_commands.h"
#include "host/updates/host_updater_port.h"
#include "host/updates/http_fetch.h"
#include "host/updates/update_check.h"
#include "tests/host/updates/updater_fixture.h"

#include <optional>
#include <vector>

namespace revodivi::host {
namespace {

using namespace revodivi::host::testing;
using namespace std::chrono_literals;
using PortEvent = updates::DownloadProgressEvent;

/// The terminal's updater port over the real updater against the loopback
/// release server, with its restart going through the host's own command
/// table to a restart the test records.
class HostUpdaterPortFlow : public UpdaterFlow {
protected:
    std::expected<void, QString> restartTerminal() {
        ++m_restarts;
        if (m_restartFailure)
            return std::unexpected(*m_restartFailure);
        return {};
    }

    /// Downloads `release` through `port`, keeping what it reports.
    std::expected<updates::UpdateHandle, QString>
    download(updates::UpdaterPort& port, updates::UpdateHandle release,
             std::chrono::milliseconds timeout = 60s) {
        m_progress.clear();
        return QCoro::waitFor(port.download(
            release, [this](const PortEvent& event) { m_progress.push_back(event); }, timeout));
    }

    int m_restarts = 0;
    std::optional<QString> m_restartFailure;
    std::vector<PortEvent> m_progress;
    core::RevodiviState m_state;
    EventBridge m_events;
    CommandBridge m_commands{buildHostCommands(
        {.state = m_state, .events = m_events, .restart = [this] { return restartTerminal(); }})};
    CommandHostBridge m_bridge{m_commands};
};

TEST_F(HostUpdaterPortFlow, ChecksDownloadsAndInstallsALocalSignedRelease) {
    publish(manifest("0.3.19"));
    serveArchive(*s_archive);
    const auto updater = makeUpdater();
    ASSERT_NE(updater, nullptr);
    HostUpdaterPort port(*updater, m_bridge);

    const auto found = QCoro::waitFor(port.check(30s));
    ASSERT_TRUE(found.has_value()) << found.error().toStdString();
    ASSERT_TRUE(found->has_value());
    const updates::FoundRelease release = **found;
    EXPECT_EQ(release.version, QStringLiteral("0.3.19"));

    const auto downloaded = download(port, release.handle);
    ASSERT_TRUE(downloaded.has_value()) << downloaded.error().toStdString();
    EXPECT_NE(*downloaded, release.handle);
    ASSERT_GE(m_progress.size(), 3u);
    EXPECT_EQ(m_progress.front().kind, PortEvent::Kind::Started);
    EXPECT_EQ(m_progress.front().contentLength, s_archive->size());
    EXPECT_EQ(m_progress.back().kind, PortEvent::Kind::Finished);
    std::int64_t received = 0;
    for (std::size_t index = 1; index + 1 < m_progress.size(); ++index) {
        EXPECT_EQ(m_progress[index].kind, PortEvent::Kind::Progress) << index;
        received += m_progress[index].chunkLength;
    }
    EXPECT_EQ(received, s_archive->size());
    EXPECT_EQ(bundleMarker(installed()), "old");

    const auto install = QCoro::waitFor(port.install(release.handle, *downloaded));
    ASSERT_TRUE(install.has_value()) << install.error().toStdString();
    EXPECT_EQ(bundleMarker(installed()), "new");

    EXPECT_TRUE(port.close(*downloaded).has_value());
    EXPECT_TRUE(downloads().empty());
    EXPECT_TRUE(port.close(release.handle).has_value());
    // Closed handles are gone: neither closes nor installs again.
    EXPECT_FALSE(port.close(release.handle).has_value());
    EXPECT_FALSE(QCoro::waitFor(port.install(release.handle, *downloaded)).has_value());
}

TEST_F(HostUpdaterPortFlow, CheckAnswersTheUpdatersOutcome) {
    const auto updater = makeUpdater();
    ASSERT_NE(updater, nullptr);
    HostUpdaterPort port(*updater, m_bridge);
    const struct {
        const char* name;
        TestHttpServer::Response response;
        std::chrono::milliseconds timeout;
        std::optional<QString> version;
        std::optional<QString> failure;
    } cases[] = {
        {"newer", {.body = QByteArray::fromStdString(manifest("0.4.0").dump())}, 30s, "0.4.0", {}},
        {"same", {.body = QByteArray::fromStdString(manifest("0.3.18").dump())}, 30s, {}, {}},
        {"server error", {.status = 500}, 30s, {}, QString::fromUtf8(kUpdateEndpointStatusFailed)},
        // Only the port's time limit ends this one.
        {"stalled", {.stall = true}, 300ms, {}, QString::fromUtf8(kUpdateRequestTimedOut)},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        m_server.respond(kManifestPath, entry.response);
        const auto found = QCoro::waitFor(port.check(entry.timeout));
        if (entry.failure) {
            ASSERT_FALSE(found.has_value());
            EXPECT_EQ(found.error(), *entry.failure);
            continue;
        }
        ASSERT_TRUE(found.has_value()) << found.error().toStdString();
        ASSERT_EQ(found->has_value(), entry.version.has_value());
        if (entry.version) {
            EXPECT_EQ((*found)->version, *entry.version);
        }
    }
}

TEST_F(HostUpdaterPortFlow, StalledDownloadEndsAtThePortsTimeLimit) {
    publish(manifest("0.3.19"));
    serveArchive(*s_archive, {.stallAfterBytes = 1000});
    const auto updater = makeUpdater();
    ASSERT_NE(updater, nullptr);
    HostUpdaterPort port(*updater, m_bridge);
    const auto found = QCoro::waitFor(port.check(30s));
    ASSERT_TRUE(found && *found);

    const auto downloaded = download(port, (*found)->handle, 500ms);
    ASSERT_FALSE(downloaded.has_value());
    EXPECT_EQ(downloaded.error(), QString::fromUtf8(kUpdateRequestTimedOut));
    EXPECT_TRUE(m_progress.empty() || m_progress.back().kind != PortEvent::Kind::Finished);
    EXPECT_EQ(bundleMarker(installed()), "old");
}

TEST_F(HostUpdaterPortFlow, RestartIsTheHostsRestartCommand) {
    const auto updater = makeUpdater();
    ASSERT_NE(updater, nullptr);
    HostUpdaterPort port(*updater, m_bridge);

    const auto restarted = QCoro::waitFor(port.restart());
    EXPECT_TRUE(restarted.has_value()) << restarted.error().toStdString();
    EXPECT_EQ(m_restarts, 1);

    m_restartFailure = QStringLiteral("The terminal could not be relaunched");
    const auto refused = QCoro::waitFor(port.restart());
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), *m_restartFailure);
    EXPECT_EQ(m_restarts, 2);
}

} // namespace
} // namespace revodivi::host
