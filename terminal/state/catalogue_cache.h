#pragma once

#include "terminal/backend/device_credentials.h"
#include "terminal/domain/bootstrap_data.h"
#include "terminal/domain/timestamp.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace revodivi::state {

/// The longest a cached catalogue is trusted: 30 days, an entry exactly that
/// old included.
inline constexpr std::int64_t kCatalogueCacheMaxAgeMillis = 2592000000;
inline constexpr int kCatalogueCacheVersion = 2;

/// The last catalogue and loyalty rule the backend returned, per register and
/// merchant, so that a register started offline can still price scans and
/// compute points. Reads never fail and writes are best effort: an entry that
/// is missing, unreadable, too old or fails a check reads as none, and a
/// settings store that cannot be written is ignored. Synchronous.
class CatalogueCache {
public:
    using Clock = std::function<domain::WallClockMillis()>;

    /// `settingsFile`: the local settings store (defaultLocalSettingsFile()
    /// in the terminal); `now`: the wall clock.
    CatalogueCache(QString settingsFile, Clock now);

    [[nodiscard]] std::optional<domain::BootstrapData>
    readCatalogueCache(const backend::DeviceCredentials& credentials) const;
    void writeCatalogueCache(const backend::DeviceCredentials& credentials,
                             const domain::BootstrapData& data);

    /// "velto-terminal-bootstrap:" + device id + ":" + merchant id.
    [[nodiscard]] static std::string entryKey(const backend::DeviceCredentials& credentials);

private:
    QString m_settingsFile;
    Clock m_now;
};

} // namespace revodivi::state
