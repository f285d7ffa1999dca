#pragma once

#include "host/scanner/key_tap.h"
#include "host/scanner/scanner_settings.h"

namespace revodivi::host {

inline constexpr auto kNoKeyTapText = "This system has no scanner listener";
inline constexpr auto kNoScannerSettingsText =
    "This system has no scanner permission settings to open";

/// For a system we have no key tap for yet: every open reports Unavailable,
/// so the scanner status stays "unavailable" and the rest of the terminal
/// runs without the scanner.
class UnsupportedKeyTapFactory final : public KeyTapFactory {
public:
    [[nodiscard]] std::expected<std::unique_ptr<KeyTap>, KeyTapOpenError> open() override;
};

/// Withholds nothing: a refused permission would turn the status into
/// "permission_required" and send the user to a settings page that does not
/// exist.
class UnsupportedPermissionProbe final : public PermissionProbe {
public:
    [[nodiscard]] bool listenAccessGranted() override { return true; }
};

/// There is no page on which to grant listen access; asking for one is
/// refused with a text rather than pretending something was shown.
class UnsupportedScannerSettings final : public ScannerSettingsOpener {
public:
    [[nodiscard]] std::expected<void, QString> openScannerPermissionSettings() override;
};

} // namespace revodivi::host
