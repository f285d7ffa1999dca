#include "support/backend_client.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

namespace revodivi::gateway::test {
namespace {

// A second gateway on the test database, started and stopped by the test.
class GatewayProcess {
public:
    bool start() {
        const QString portFile = directory_.filePath(QStringLiteral("port"));
        process_.setProgram(QStringLiteral(REVODIVI_GATEWAY_PATH));
        process_.setArguments(
            {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--port-file"), portFile,
             QStringLiteral("--anon-key"), QStringLiteral("process-test-key"),
             QStringLiteral("--database"), QString::fromStdString(BackendEnv::get().databaseUrl)});
        process_.start();
        if (!process_.waitForStarted(10000)) {
            return false;
        }
        // Listening once the port file is there.
        for (int waited = 0; waited < 10000; waited += 20) {
            if (QFile::exists(portFile)) {
                return true;
            }
            if (process_.state() != QProcess::Running) {
                return false;
            }
            QThread::msleep(20);
        }
        return false;
    }
    void signal(int number) { ::kill(static_cast<pid_t>(process_.processId()), number); }
    QProcess& process() { return process_; }

private:
    QTemporaryDir directory_;
    QProcess process_;
};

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

} // namespace
} // namespace revodivi::gateway::test
