#pragma once

#include "host/updates/semantic_version.h"

#include <QString>
#include <QStringList>

#include <expected>
#include <string>
#include <string_view>

namespace revodivi::host {

/// The trusted comment the release tool signs into every archive's
/// signature. The archive signature alone says nothing about which release
/// it belongs to, so a manifest could name any version and point at any
/// archive ever signed; the trusted comment is covered by the signature and
/// ties the archive to its version and platforms:
///
///     revodivi version:0.3.19 platform:darwin-aarch64-app,darwin-aarch64
///
/// The tag "revodivi", then fields "name:value" separated by single spaces.
/// "version" is the release version as published; "platform" lists, comma
/// separated, the manifest platform keys the archive is published under.
/// Fields of other names are ignored, so a later tool may add some.
struct ReleaseComment {
    QString version;
    QStringList platforms;
};

inline constexpr auto kSignatureNamesNoRelease =
    "The update signature names no release version; it was made by an older release tool";
inline constexpr auto kSignatureReleaseMalformed =
    "The update signature's release description is malformed";
inline constexpr auto kSignatureForAnotherVersion =
    "The update signature was made for another version than the release";
inline constexpr auto kSignatureForAnotherPlatform =
    "The update signature was made for another platform than this terminal";

/// The trusted comment for `version` published under `platforms`.
[[nodiscard]] std::string formatReleaseComment(const QString& version,
                                               const QStringList& platforms);

/// Reads a trusted comment in the form above. One without the tag is the
/// older tool's (kSignatureNamesNoRelease).
[[nodiscard]] std::expected<ReleaseComment, QString>
parseReleaseComment(std::string_view trustedComment);

/// Accepts a trusted comment only when it names `version` (build metadata
/// included, since it tells builds apart) and at least one of
/// `platformKeys`.
[[nodiscard]] std::expected<void, QString> checkReleaseComment(std::string_view trustedComment,
                                                               const SemanticVersion& version,
                                                               const QStringList& platformKeys);

} // namespace revodivi::host
