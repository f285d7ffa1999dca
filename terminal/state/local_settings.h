#pragma once

#include <QSettings>
#include <QString>

namespace revodivi::state {

/// The format of the interface's local key-value settings (the cached
/// catalogues, the locale): one JSON object of texts. Our own format rather
/// than INI because a save that runs out of space must fail: Qt's save file
/// commits a short write as if it had succeeded, which would leave a
/// truncated file behind and lose every setting in it.
[[nodiscard]] QSettings::Format localSettingsFormat();

/// The settings file in the application's configuration location.
[[nodiscard]] QString defaultLocalSettingsFile();

} // namespace revodivi::state
