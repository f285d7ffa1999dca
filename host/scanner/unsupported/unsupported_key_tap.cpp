#include "host/scanner/unsupported/unsupported_key_tap.h"

namespace revodivi::host {

std::expected<std::unique_ptr<KeyTap>, KeyTapOpenError> UnsupportedKeyTapFactory::open() {
    return std::unexpected(KeyTapOpenError{.kind = KeyTapOpenError::Kind::Unavailable,
                                           .text = QString::fromLatin1(kNoKeyTapText)});
}

std::expected<void, QString> UnsupportedScannerSettings::openScannerPermissionSettings() {
    return std::unexpected(QString::fromLatin1(kNoScannerSettingsText));
}

} // namespace revodivi::host
