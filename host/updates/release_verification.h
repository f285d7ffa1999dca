#pragma once

#include "host/updates/semantic_version.h"

#include <QString>
#include <QStringList>

#include <expected>
#include <filesystem>

namespace revodivi::host {

/// The release an archive must belong to.
struct ExpectedRelease {
    SemanticVersion version;
    /// The platform keys of the terminal that will install it.
    QStringList platformKeys;
};

/// Accepts the archive file only when the signature is the release key's,
/// matches the file and its trusted comment names `expected` (see
/// ReleaseComment). Blocking: reads the whole file.
[[nodiscard]] std::expected<void, QString>
verifyReleaseArchive(const QString& publicKeyBase64, const QString& signatureBase64,
                     const std::filesystem::path& archive, const ExpectedRelease& expected);

} // namespace revodivi::host
