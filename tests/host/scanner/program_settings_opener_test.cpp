#include "host/scanner/program_settings_opener.h"
#include "tests/support/fakes/event_log.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace revodivi::host {
namespace {

using revodivi::testing::EventLog;

TEST(ProgramSettingsOpener, StartsTheProgramFromThePathWithItsArgumentsWithoutWaiting) {
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString marker = directory.filePath(QStringLiteral("opened"));
    ProgramSettingsOpener opener(QStringLiteral("sh"),
                                 {QStringLiteral("-c"),
                                  QStringLiteral("sleep 1; echo \"$0\" > \"$1\""),
                                  QString::fromLatin1(kInputMonitoringSettingsAddress), marker});
    ASSERT_TRUE(opener.openScannerPermissionSettings().has_value());
    EXPECT_FALSE(QFile::exists(marker)); // answered before the program finished
    ASSERT_TRUE(
        EventLog::waitUntil([&] { return QFile::exists(marker) && QFile(marker).size() > 0; }));
    QFile written(marker);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().trimmed(), QByteArray(kInputMonitoringSettingsAddress));
}

TEST(ProgramSettingsOpener, MissingProgramIsATextNamingIt) {
    ProgramSettingsOpener opener(QStringLiteral("velto-no-such-settings-program"), {});
    const auto opened = opener.openScannerPermissionSettings();
    ASSERT_FALSE(opened.has_value());
    EXPECT_TRUE(opened.error().contains(QStringLiteral("velto-no-such-settings-program")));
}

} // namespace
} // namespace revodivi::host
