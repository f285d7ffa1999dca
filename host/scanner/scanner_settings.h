#pragma once

#include <QString>

#include <expected>

namespace revodivi::host {

/// Shows the system page where the user grants listen access. The program
/// never asks the system to prompt; the user decides on that page.
class ScannerSettingsOpener {
public:
    virtual ~ScannerSettingsOpener() = default;

    /// Starts showing the page without waiting for it; answers the failure's
    /// text when it cannot even be started.
    [[nodiscard]] virtual std::expected<void, QString> openScannerPermissionSettings() = 0;
};

/// For systems without such a page (X11 has no listen permission): there is
/// nothing to show, and nothing failed.
class NoScannerSettingsPage final : public ScannerSettingsOpener {
public:
    [[nodiscard]] std::expected<void, QString> openScannerPermissionSettings() override {
        return {};
    }
};

} // namespace revodivi::host
