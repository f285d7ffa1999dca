#pragma once

#include "host/scanner/scanner_settings.h"

#include <QStringList>

namespace revodivi::host {

/// macOS: the system "open" command shows the Input Monitoring page.
inline constexpr auto kOpenCommand = "open";
inline constexpr auto kInputMonitoringSettingsAddress =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_ListenEvent";

/// Opens the settings page by starting a program found on the executable
/// search path, detached: the program's own outcome is not awaited.
class ProgramSettingsOpener final : public ScannerSettingsOpener {
public:
    ProgramSettingsOpener(QString program, QStringList arguments);

    [[nodiscard]] std::expected<void, QString> openScannerPermissionSettings() override;

private:
    QString m_program;
    QStringList m_arguments;
};

} // namespace revodivi::host
