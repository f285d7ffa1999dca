#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <optional>

namespace revodivi::gateway::test {
namespace {

constexpr int kStartTimeoutMs = 180000;

// A loopback port bound without listening: a connection test finds it free,
// yet a server cannot bind it, just as when another program takes a port
// between the check and the bind.
class BoundPort {
public:
    BoundPort()
        : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            m_port = ntohs(address.sin_port);
        }
    }
    ~BoundPort() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    BoundPort(const BoundPort&) = delete;
    BoundPort& operator=(const BoundPort&) = delete;

    [[nodiscard]] quint16 port() const { return m_port; }

private:
    int m_fd;
    quint16 m_port = 0;
};

// Runs server/start-local-backend.sh in the background mode and stops what
// it started when the test ends.
class StartScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_scratch.isValid());
        // The server runs as the postgres user when the test runs as root:
        // it must be able to reach the directories made here.
        QFile::setPermissions(m_scratch.path(), QFile::permissions(m_scratch.path()) |
                                                    QFile::ExeGroup | QFile::ExeOther);
    }
    void TearDown() override {
        QProcess::execute(QStringLiteral(REVODIVI_START_SCRIPT),
                          {QStringLiteral("--stop"), statePath()});
    }

    [[nodiscard]] QString statePath() const { return m_scratch.filePath(QStringLiteral("state")); }
    [[nodiscard]] QString path(const QString& name) const { return m_scratch.filePath(name); }

    // Starts a backend with these options; false when the script failed.
    bool start(const QStringList& options) {
        QProcess script;
        script.setProgram(QStringLiteral(REVODIVI_START_SCRIPT));
        script.setArguments(QStringList{QStringLiteral("--gateway"),
                                        QStringLiteral(REVODIVI_GATEWAY_PATH),
                                        QStringLiteral("--port"), QStringLiteral("0"),
                                        QStringLiteral("--no-seed"), QStringLiteral("--background"),
                                        QStringLiteral("--state-dir"), statePath()} +
                            options);
        script.start();
        if (!script.waitForFinished(kStartTimeoutMs)) {
            script.kill();
            script.waitForFinished();
        }
        m_output = script.readAllStandardOutput();
        m_errors = script.readAllStandardError();
        return script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0;
    }

    QTemporaryDir m_scratch;
    QByteArray m_output;
    QByteArray m_errors;
};

TEST_F(StartScriptTest, PortTakenBeforePostgresBindsItIsReplacedByAnother) {
    const BoundPort taken;
    ASSERT_NE(taken.port(), 0);
    ASSERT_TRUE(start({QStringLiteral("--pg-port"), QString::number(taken.port())}))
        << m_errors.toStdString();
    const QRegularExpression databasePort(
        QStringLiteral("REVODIVI_DATABASE_URL=\\S+@127\\.0\\.0\\.1:(\\d+)/"));
    const auto match = databasePort.match(QString::fromUtf8(m_output));
    ASSERT_TRUE(match.hasMatch()) << m_output.toStdString();
    EXPECT_NE(match.captured(1).toUInt(), taken.port());
}

TEST_F(StartScriptTest, FailedPostgresStartShowsThePostgresLog) {
    // A data directory that looks like a kept cluster but that the server
    // refuses to start from.
    const QString dataDir = path(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(dataDir + QStringLiteral("/cluster")));
    QFile version(dataDir + QStringLiteral("/cluster/PG_VERSION"));
    ASSERT_TRUE(version.open(QIODevice::WriteOnly));
    version.write("15\n");
    version.close();
    QFile secrets(dataDir + QStringLiteral("/secrets.env"));
    ASSERT_TRUE(secrets.open(QIODevice::WriteOnly));
    secrets.write("superuser_password=unused\nauthenticator_password=unused\n");
    secrets.close();

    EXPECT_FALSE(start({QStringLiteral("--data-dir"), dataDir}));
    QFile log(dataDir + QStringLiteral("/postgres.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll().trimmed();
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_TRUE(m_errors.contains(logged)) << "stderr:\n"
                                           << m_errors.toStdString() << "\nlog:\n"
                                           << logged.toStdString();
}

// The body of a GET, or nullopt when no 200 answer came.
std::optional<QByteArray> fetch(const QUrl& url) {
    QTcpSocket socket;
    socket.connectToHost(url.host(), static_cast<quint16>(url.port()));
    if (!socket.waitForConnected(10000)) {
        return std::nullopt;
    }
    socket.write("GET " + url.path().toUtf8() + " HTTP/1.1\r\nHost: " + url.host().toUtf8() +
                 "\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(10000)) {
        answer += socket.readAll();
    }
    answer += socket.readAll();
    const qsizetype bodyStart = answer.indexOf("\r\n\r\n");
    if (!answer.startsWith("HTTP/1.1 200 ") || bodyStart < 0) {
        return std::nullopt;
    }
    return answer.mid(bodyStart + 4);
}

TEST_F(StartScriptTest, FreshBackendServesAManifestOfTheVersionBeingBuilt) {
    ASSERT_TRUE(start({})) << m_errors.toStdString();
    const auto baseUrl = QRegularExpression(QStringLiteral("REVODIVI_BACKEND_URL=(\\S+)"))
                             .match(QString::fromUtf8(m_output));
    ASSERT_TRUE(baseUrl.hasMatch()) << m_output.toStdString();
    const auto manifest =
        fetch(QUrl(baseUrl.captured(1))
                  .resolved(QUrl(QStringLiteral(
                      "storage/v1/object/public/velto-terminal-updates/production/latest.json"))));
    ASSERT_TRUE(manifest.has_value()) << "no manifest is served";
    const QJsonDocument document = QJsonDocument::fromJson(*manifest);
    // The terminal of this build then finds no newer release.
    EXPECT_EQ(document[QStringLiteral("version")].toString(),
              QStringLiteral(REVODIVI_PROJECT_VERSION))
        << manifest->toStdString();
}

} // namespace
} // namespace revodivi::gateway::test
