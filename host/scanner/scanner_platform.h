#pragma once

#include "host/scanner/key_tap.h"
#include "host/scanner/scanner_settings.h"

#include <memory>

namespace revodivi::host {

/// The platform's pieces of the scanner listener. Each platform folder
/// implements defaultScannerPlatform(); the listener and the commands only
/// see the interfaces, so tests hand in fakes.
struct ScannerPlatform {
    std::shared_ptr<KeyTapFactory> taps;
    std::shared_ptr<PermissionProbe> permission;
    std::shared_ptr<ScannerSettingsOpener> settings;
};

[[nodiscard]] ScannerPlatform defaultScannerPlatform();

} // namespace revodivi::host
