#include "host/scanner/scanner_platform.h"
#include "host/scanner/unsupported/unsupported_key_tap.h"

namespace revodivi::host {

ScannerPlatform defaultScannerPlatform() {
    return {.taps = std::make_shared<UnsupportedKeyTapFactory>(),
            .permission = std::make_shared<UnsupportedPermissionProbe>(),
            .settings = std::make_shared<UnsupportedScannerSettings>()};
}

} // namespace revodivi::host
