#include "host/platform/instance_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace revodivi::host {
namespace {

/// A private home for each test, so no test touches the real user's files.
class TerminalProcesses : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    void TearDown() override {
        for (QProcess* process : processes) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
            delete process;
        }
    }

    QString dataDir() const {
        return home.filePath(QStringLiteral(".local/share/com.velto.revodivi"));
    }
    QString lockPath() const {
        return QDir(dataDir()).filePath(QStringLiteral("revodivi-instance.lock"));
    }

    QProcess* start(const QString& program, const QStringList& arguments = {}) {
        auto* process = new QProcess;
        processes.push_back(process);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.remove(QStringLiteral("XDG_DATA_HOME"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const auto& [key, value] : extraEnvironment)
            environment.insert(key, value);
        process->setProcessEnvironment(environment);
        process->start(program, arguments);
        EXPECT_TRUE(process->waitForStarted(5000));
        return process;
    }

    /// True when some process holds the instance lock (probed without taking it).
    bool lockIsHeld() const {
        const int fd = ::open(QFile::encodeName(lockPath()).constData(), O_RDWR);
        if (fd < 0)
            return false;
        const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(fd);
        return held;
    }

    bool waitUntilLockHeld(int timeoutMs = 10000) const {
        return QTest::qWaitFor([this] { return lockIsHeld(); }, timeoutMs);
    }

    QTemporaryDir home;
    std::vector<std::pair<QString, QString>> extraEnvironment;
    std::vector<QProcess*> processes;
};

struct FileIdentity {
    ino_t inode;
    off_t size;
    timespec modified;
    mode_t mode;
};

FileIdentity identify(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    return {info.st_ino, info.st_size, info.st_mtim, info.st_mode};
}

TEST_F(TerminalProcesses, SecondInstanceExitsQuietlyAndLeavesTheLockFileAlone) {
    QProcess* first = start(QStringLiteral(REVODIVI_EXECUTABLE));
    ASSERT_TRUE(waitUntilLockHeld()) << first->readAllStandardError().toStdString();
    const FileIdentity before = identify(lockPath());

    QProcess* second = start(QStringLiteral(REVODIVI_EXECUTABLE));
    ASSERT_TRUE(second->waitForFinished(3000)) << "a second instance must end within 3 s";
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);

    EXPECT_EQ(first->state(), QProcess::Running) << "the first instance keeps running";
    const FileIdentity after = identify(lockPath());
    EXPECT_EQ(after.inode, before.inode);
    EXPECT_EQ(after.size, 0);
    EXPECT_EQ(after.modified.tv_sec, before.modified.tv_sec);
    EXPECT_EQ(after.modified.tv_nsec, before.modified.tv_nsec);
}

TEST_F(TerminalProcesses, LockLeftByAKilledInstanceDoesNotBlockTheNextStart) {
    QProcess* crashed = start(QStringLiteral(REVODIVI_EXECUTABLE));
    ASSERT_TRUE(waitUntilLockHeld());
    ::kill(static_cast<pid_t>(crashed->processId()), SIGKILL);
    ASSERT_TRUE(crashed->waitForFinished(5000));
    ASSERT_TRUE(QFileInfo::exists(lockPath())) << "the lock file stays behind";
    EXPECT_FALSE(lockIsHeld());

    QProcess* next = start(QStringLiteral(REVODIVI_EXECUTABLE));
    ASSERT_TRUE(waitUntilLockHeld());
    QTest::qWait(300);
    EXPECT_EQ(next->state(), QProcess::Running);
}

TEST_F(TerminalProcesses, CommandLineToolRefusesWhileTheTerminalRuns) {
    start(QStringLiteral(REVODIVI_EXECUTABLE));
    ASSERT_TRUE(waitUntilLockHeld());
    QProcess* tool =
        start(QStringLiteral(REVODIVI_CTL_EXECUTABLE), {QStringLiteral("load_encrypted_queue")});
    ASSERT_TRUE(tool->waitForFinished(10000));
    EXPECT_EQ(tool->exitCode(), 1);
    EXPECT_TRUE(tool->readAllStandardError().contains("VELTO Revodivi is running"));
}

TEST_F(TerminalProcesses, CommandLineToolPrintsBridgeRefusals) {
    const std::vector<std::pair<QStringList, QByteArray>> cases{
        {{QStringLiteral("no_such_command")}, "Unknown command no_such_command"},
        {{QStringLiteral("save_encrypted_queue"), QStringLiteral("{}")},
         "Command save_encrypted_queue is missing the argument queueJson"},
        {{QStringLiteral("save_encrypted_queue"), QStringLiteral("[1]")},
         "The arguments must be one JSON object"},
        {{QStringLiteral("set_revodivi_window_state"),
          QStringLiteral(R"({"windowState":"compact"})")},
         "This command needs the terminal window"},
    };
    for (const auto& [arguments, text] : cases) {
        QProcess* tool = start(QStringLiteral(REVODIVI_CTL_EXECUTABLE), arguments);
        ASSERT_TRUE(tool->waitForFinished(10000));
        EXPECT_EQ(tool->exitCode(), 1) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(tool->readAllStandardError().trimmed(), text);
        EXPECT_TRUE(tool->readAllStandardOutput().isEmpty());
    }
}

TEST_F(TerminalProcesses, UnusableDataDirectoryEndsStartUpWithTheFatalMessage) {
    QFile blocker(home.filePath(QStringLiteral("not-a-directory")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    extraEnvironment.emplace_back(QStringLiteral("XDG_DATA_HOME"), blocker.fileName());
    QProcess* terminal = start(QStringLiteral(REVODIVI_EXECUTABLE));
    ASSERT_TRUE(terminal->waitForFinished(10000));
    EXPECT_NE(terminal->exitCode(), 0);
    EXPECT_TRUE(terminal->readAllStandardError().contains("failed to run VELTO Revodivi: "));
}

TEST_F(TerminalProcesses, PlainHttpUpdateEndpointIsRefusedAtStartUp) {
    extraEnvironment.emplace_back(QStringLiteral("REVODIVI_UPDATE_ENDPOINT"),
                                  QStringLiteral("http://updates.example.com/latest.json"));
    QProcess* terminal = start(QStringLiteral(REVODIVI_EXECUTABLE));
    ASSERT_TRUE(terminal->waitForFinished(10000));
    EXPECT_NE(terminal->exitCode(), 0);
    EXPECT_TRUE(terminal->readAllStandardError().contains("failed to run VELTO Revodivi: "));
    EXPECT_FALSE(lockIsHeld());
}

TEST_F(TerminalProcesses, RestartHandsTheLockToTheRelaunchedProcess) {
    const QString marker = home.filePath(QStringLiteral("generations.txt"));
    QProcess* probe =
        start(QStringLiteral(RESTART_PROBE_EXECUTABLE), {marker, QStringLiteral("--same")});
    ASSERT_TRUE(probe->waitForFinished(10000));
    EXPECT_EQ(probe->exitCode(), 0);

    QStringList lines;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QFile file(marker);
            if (!file.open(QIODevice::ReadOnly))
                return false;
            lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            return lines.size() >= 2;
        },
        10000));
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("acquired ")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("acquired ")))
        << "the relaunched process owns the lock";
    EXPECT_NE(lines[0].section(QLatin1Char(' '), 1, 1), lines[1].section(QLatin1Char(' '), 1, 1));
    EXPECT_TRUE(lines[1].endsWith(marker + QStringLiteral(" --same"))) << "same arguments";
}

} // namespace
} // namespace revodivi::host
