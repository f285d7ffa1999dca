#include "host/updates/release_comment.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace revodivi::host {

namespace {

constexpr std::string_view kTag = "revodivi";
constexpr std::string_view kVersionField = "version";
constexpr std::string_view kPlatformField = "platform";

std::unexpected<QString> failure(const char* text) {
    return std::unexpected(QString::fromUtf8(text));
}

bool isPlatformKey(const QString& key) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return pattern.match(key).hasMatch();
}

} // namespace

std::string formatReleaseComment(const QString& version, const QStringList& platforms) {
    return std::string(kTag) + ' ' + std::string(kVersionField) + ':' + version.toStdString() +
           ' ' + std::string(kPlatformField) + ':' + platforms.join(QLatin1Char(',')).toStdString();
}

std::expected<ReleaseComment, QString> parseReleaseComment(std::string_view trustedComment) {
    const QStringList fields =
        QString::fromUtf8(trustedComment.data(), static_cast<qsizetype>(trustedComment.size()))
            .split(QLatin1Char(' '));
    if (fields.front() != QLatin1String(kTag.data(), static_cast<qsizetype>(kTag.size())))
        return failure(kSignatureNamesNoRelease);

    std::optional<QString> version;
    std::optional<QString> platforms;
    for (const QString& field : fields.mid(1)) {
        const qsizetype colon = field.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            return failure(kSignatureReleaseMalformed);
        const QString name = field.left(colon);
        std::optional<QString>* slot = nullptr;
        if (name == QLatin1String(kVersionField.data()))
            slot = &version;
        else if (name == QLatin1String(kPlatformField.data()))
            slot = &platforms;
        else
            continue;
        // Two values for one field could be read either way; refuse both.
        if (slot->has_value())
            return failure(kSignatureReleaseMalformed);
        *slot = field.mid(colon + 1);
    }
    if (!version)
        return failure(kSignatureNamesNoRelease);
    if (!platforms || version->isEmpty())
        return failure(kSignatureReleaseMalformed);
    ReleaseComment comment{.version = *version, .platforms = platforms->split(QLatin1Char(','))};
    if (!std::ranges::all_of(comment.platforms, isPlatformKey))
        return failure(kSignatureReleaseMalformed);
    return comment;
}

std::expected<void, QString> checkReleaseComment(std::string_view trustedComment,
                                                 const SemanticVersion& version,
                                                 const QStringList& platformKeys) {
    const auto comment = parseReleaseComment(trustedComment);
    if (!comment)
        return std::unexpected(comment.error());
    const auto signedVersion = parseSemanticVersion(comment->version);
    if (!signedVersion)
        return failure(kSignatureReleaseMalformed);
    if (*signedVersion != version || signedVersion->buildMetadata != version.buildMetadata)
        return failure(kSignatureForAnotherVersion);
    const bool forThisPlatform = std::ranges::any_of(
        platformKeys, [&comment](const QString& key) { return comment->platforms.contains(key); });
    if (!forThisPlatform)
        return failure(kSignatureForAnotherPlatform);
    return {};
}

} // namespace revodivi::host
