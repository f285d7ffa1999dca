#include "host/scanner/program_settings_opener.h"

#include <QProcess>
#include <QStandardPaths>

namespace revodivi::host {

ProgramSettingsOpener::ProgramSettingsOpener(QString program, QStringList arguments)
    : m_program(std::move(program))
    , m_arguments(std::move(arguments)) {}

std::expected<void, QString> ProgramSettingsOpener::openScannerPermissionSettings() {
    const QString executable = QStandardPaths::findExecutable(m_program);
    if (executable.isEmpty())
        return std::unexpected(
            QStringLiteral("The permission settings could not be opened: %1 was not found")
                .arg(m_program));
    QProcess process;
    process.setProgram(executable);
    process.setArguments(m_arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!process.startDetached())
        return std::unexpected(
            QStringLiteral("The permission settings could not be opened: %1 could not be started "
                           "(%2)")
                .arg(m_program, process.errorString()));
    return {};
}

} // namespace revodivi::host
