#include "host/platform/app_data_dir.h"

#include <QDir>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace revodivi::host {

std::expected<QString, QString> resolveAppDataDir() {
    const QString home = qEnvironmentVariable("HOME");
#ifdef Q_OS_MACOS
    if (home.isEmpty())
        return std::unexpected(QStringLiteral("The home directory could not be resolved"));
    return QDir(home).filePath(QStringLiteral("Library/Application Support/") +
                               QLatin1String(kAppIdentifier));
#else
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base)) {
        if (home.isEmpty())
            return std::unexpected(QStringLiteral("The home directory could not be resolved"));
        base = QDir(home).filePath(QStringLiteral(".local/share"));
    }
    return QDir(base).filePath(QLatin1String(kAppIdentifier));
#endif
}

std::expected<QString, QString> ensureAppDataDir() {
    auto directory = resolveAppDataDir();
    if (!directory)
        return directory;
    std::error_code error;
    std::filesystem::create_directories(directory->toStdString(), error);
    if (error)
        return std::unexpected(
            QStringLiteral("The application data directory %1 could not be created: %2")
                .arg(*directory, QString::fromStdString(error.message())));
    return directory;
}

} // namespace revodivi::host
