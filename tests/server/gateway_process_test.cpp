#include "support/backend_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

namespace revodivi::gateway::test {
namespace {

// A second gateway on the test database, started and stopped by the test.
class GatewayProcess {
public:
    // `descriptorLimit`: the gateway's RLIMIT_NOFILE; 0 keeps the inherited one.
    bool start(rlim_t descriptorLimit = 0, const QStringList& moreArguments = {}) {
        const QString portFile = m_directory.filePath(QStringLiteral("port"));
        m_process.setProgram(QStringLiteral(REVODIVI_GATEWAY_PATH));
        m_process.setArguments(
            QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                        QStringLiteral("--port-file"), portFile, QStringLiteral("--anon-key"),
                        QStringLiteral("process-test-key"), QStringLiteral("--database"),
                        QString::fromStdString(BackendEnv::get().databaseUrl)} +
            moreArguments);
        if (descriptorLimit > 0) {
            m_process.setChildProcessModifier([descriptorLimit] {
                const rlimit limit{descriptorLimit, descriptorLimit};
                ::setrlimit(RLIMIT_NOFILE, &limit);
            });
        }
        m_process.start();
        if (!m_process.waitForStarted(10000)) {
            return false;
        }
        // Listening once the port file is there.
        for (int waited = 0; waited < 10000; waited += 20) {
            QFile file(portFile);
            if (file.open(QIODevice::ReadOnly)) {
                m_port = static_cast<quint16>(file.readAll().trimmed().toUInt());
                return m_port != 0;
            }
            if (m_process.state() != QProcess::Running) {
                return false;
            }
            QThread::msleep(20);
        }
        return false;
    }
    void signal(int number) { ::kill(pid(), number); }
    QProcess& process() { return m_process; }
    [[nodiscard]] quint16 port() const { return m_port; }
    [[nodiscard]] pid_t pid() const { return static_cast<pid_t>(m_process.processId()); }

    // How many of the descriptors the limit allows are in use; one the
    // gateway inherited may have a number beyond it.
    [[nodiscard]] rlim_t descriptorsInUseBelow(rlim_t limit) const {
        const QStringList entries =
            QDir(QStringLiteral("/proc/%1/fd").arg(pid()))
                .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        return static_cast<rlim_t>(
            std::count_if(entries.begin(), entries.end(),
                          [limit](const QString& entry) { return entry.toULongLong() < limit; }));
    }
    // User and system CPU time used so far, in milliseconds.
    [[nodiscard]] long long cpuMs() const {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid()));
        if (!stat.open(QIODevice::ReadOnly)) {
            return -1;
        }
        // The fields after the command name, which may hold spaces itself:
        // state is the first, utime the 12th and stime the 13th.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields =
            text.mid(text.lastIndexOf(')') + 2).simplified().split(' ');
        if (fields.size() < 13) {
            return -1;
        }
        const long long ticks = fields[11].toLongLong() + fields[12].toLongLong();
        return ticks * 1000 / ::sysconf(_SC_CLK_TCK);
    }

private:
    QTemporaryDir m_directory;
    QProcess m_process;
    quint16 m_port = 0;
};

// A plain loopback client that waits for answers with a deadline.
class ClientConnection {
public:
    explicit ClientConnection(quint16 port)
        : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = m_fd >= 0 &&
                      ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~ClientConnection() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    ClientConnection(const ClientConnection&) = delete;
    ClientConnection& operator=(const ClientConnection&) = delete;

    [[nodiscard]] bool sendHealthRequest() {
        static constexpr char kRequest[] = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        return m_connected && ::send(m_fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL) ==
                                  static_cast<ssize_t>(sizeof kRequest - 1);
    }
    // The head of an answer, or what arrived of it by the deadline.
    [[nodiscard]] std::string awaitAnswerHead(int timeoutMs) {
        QElapsedTimer clock;
        clock.start();
        std::string received;
        while (received.find("\r\n\r\n") == std::string::npos) {
            const qint64 remaining = timeoutMs - clock.elapsed();
            pollfd watched{m_fd, POLLIN, 0};
            if (remaining <= 0 || ::poll(&watched, 1, static_cast<int>(remaining)) <= 0) {
                break;
            }
            char buffer[1024];
            const ssize_t count = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (count <= 0) {
                break;
            }
            received.append(buffer, static_cast<size_t>(count));
        }
        return received;
    }

private:
    int m_fd;
    bool m_connected = false;
};

bool answeredOk(const std::string& head) {
    return head.starts_with("HTTP/1.1 200 ");
}

class GatewayStopTest : public ::testing::TestWithParam<int> {};

// The start script stops the gateway with SIGTERM and a terminal user with
// Ctrl-C; either ends it at once and cleanly (the script would otherwise
// wait, then kill it).
TEST_P(GatewayStopTest, StopSignalEndsTheGatewayCleanly) {
    GatewayProcess gateway;
    ASSERT_TRUE(gateway.start()) << gateway.process().readAllStandardError().toStdString();
    gateway.signal(GetParam());
    ASSERT_TRUE(gateway.process().waitForFinished(5000));
    EXPECT_EQ(gateway.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(gateway.process().exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, GatewayStopTest, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& parameter) {
                             return std::string(parameter.param == SIGTERM ? "Term" : "Interrupt");
                         });

// With every descriptor taken, a connection waits in the listen queue: the
// gateway stays idle meanwhile, and serves it as soon as a descriptor is
// freed.
TEST(GatewayDescriptorLimitTest, WaitsIdleForADescriptorThenServesTheQueuedConnection) {
    constexpr rlim_t kLimit = 48;
    GatewayProcess gateway;
    ASSERT_TRUE(gateway.start(kLimit, {QStringLiteral("--pool-size"), QStringLiteral("1")}))
        << gateway.process().readAllStandardError().toStdString();

    std::vector<std::unique_ptr<ClientConnection>> served;
    while (gateway.descriptorsInUseBelow(kLimit) < kLimit) {
        ASSERT_LT(served.size(), kLimit) << "the gateway's descriptors never ran out";
        auto connection = std::make_unique<ClientConnection>(gateway.port());
        ASSERT_TRUE(connection->sendHealthRequest());
        ASSERT_TRUE(answeredOk(connection->awaitAnswerHead(10000)));
        served.push_back(std::move(connection));
    }

    ClientConnection queued(gateway.port());
    ASSERT_TRUE(queued.sendHealthRequest());
    constexpr int kWindowMs = 1500;
    const long long cpuBefore = gateway.cpuMs();
    EXPECT_EQ(queued.awaitAnswerHead(kWindowMs), "") << "answered without a free descriptor";
    const long long cpuSpent = gateway.cpuMs() - cpuBefore;
    ASSERT_GE(cpuBefore, 0);
    EXPECT_LE(cpuSpent, kWindowMs / 5) << "CPU milliseconds used while waiting";

    served.pop_back();
    const std::string head = queued.awaitAnswerHead(10000);
    EXPECT_TRUE(answeredOk(head)) << "answer: " << head << "\ngateway: "
                                  << gateway.process().readAllStandardError().toStdString();
    served.clear();
    ClientConnection later(gateway.port());
    ASSERT_TRUE(later.sendHealthRequest());
    EXPECT_TRUE(answeredOk(later.awaitAnswerHead(10000)));
}

// Until a release is published, a gateway told the version being built
// serves a manifest of that version, so that a terminal of it finds itself
// current instead of failing its check on a missing manifest. A manifest
// already in storage (the release tool writes one too) is left as it is.
TEST(GatewayReleaseManifestTest, CurrentVersionIsServedOnlyWhereStorageHasNoManifest) {
    const QByteArray published =
        R"({"version":"0.3.19","url":"https://example.invalid/a.tar.gz","signature":"c2ln"})";
    const struct {
        const char* name;
        QByteArray existing;
        QByteArray expected;
    } cases[] = {{"empty storage", {}, R"({"version":"0.3.18"})"},
                 {"manifest already there", published, published}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        QTemporaryDir storage;
        const QString folder =
            storage.filePath(QStringLiteral("velto-terminal-updates/production"));
        const QString manifest = folder + QStringLiteral("/latest.json");
        if (!entry.existing.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(folder));
            QFile file(manifest);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(entry.existing);
        }
        GatewayProcess gateway;
        ASSERT_TRUE(
            gateway.start(0, {QStringLiteral("--storage-dir"), storage.path(),
                              QStringLiteral("--current-version"), QStringLiteral("0.3.18")}))
            << gateway.process().readAllStandardError().toStdString();
        // Written before the gateway listens.
        QFile served(manifest);
        ASSERT_TRUE(served.open(QIODevice::ReadOnly));
        EXPECT_EQ(nlohmann::json::parse(served.readAll().toStdString(), nullptr, false),
                  nlohmann::json::parse(entry.expected.toStdString()));
    }
}

} // namespace
} // namespace revodivi::gateway::test
