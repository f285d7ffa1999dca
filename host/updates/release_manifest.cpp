#include "host/updates/release_manifest.h"

namespace revodivi::host {

namespace {

using Json = nlohmann::ordered_json;

std::expected<std::optional<QString>, QString> optionalText(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        return std::unexpected(
            QStringLiteral("The release manifest's \"%1\" is not a text").arg(QLatin1String(key)));
    return QString::fromStdString(found->get<std::string>());
}

std::expected<PlatformRelease, QString> releaseFrom(const Json& object, const QString& where) {
    const auto url = optionalText(object, "url");
    if (!url)
        return std::unexpected(url.error());
    const auto signature = optionalText(object, "signature");
    if (!signature)
        return std::unexpected(signature.error());
    if (!*url)
        return std::unexpected(
            QStringLiteral("The release manifest has no \"url\" for %1").arg(where));
    if (!*signature)
        return std::unexpected(
            QStringLiteral("The release manifest has no \"signature\" for %1").arg(where));
    const QUrl parsed(**url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.isRelative())
        return std::unexpected(
            QStringLiteral("The release manifest's \"url\" for %1 is not a valid address")
                .arg(where));
    return PlatformRelease{.url = parsed, .signature = **signature};
}

} // namespace

std::expected<ReleaseManifest, QString> parseReleaseManifest(const QByteArray& body) {
    Json raw = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    if (raw.is_discarded() || !raw.is_object())
        return std::unexpected(QStringLiteral("The release manifest is not a JSON object"));

    const auto versionText = optionalText(raw, "version");
    if (!versionText)
        return std::unexpected(versionText.error());
    if (!*versionText)
        return std::unexpected(QStringLiteral("The release manifest has no \"version\""));
    auto version = parseSemanticVersion(**versionText);
    if (!version)
        return std::unexpected(version.error());
    auto notes = optionalText(raw, "notes");
    if (!notes)
        return std::unexpected(notes.error());
    auto pubDate = optionalText(raw, "pub_date");
    if (!pubDate)
        return std::unexpected(pubDate.error());
    if (const auto platforms = raw.find("platforms");
        platforms != raw.end() && !platforms->is_null() && !platforms->is_object())
        return std::unexpected(
            QStringLiteral("The release manifest's \"platforms\" is not an object"));

    return ReleaseManifest{.versionText = **versionText,
                           .version = std::move(*version),
                           .notes = std::move(*notes),
                           .pubDate = std::move(*pubDate),
                           .raw = std::move(raw)};
}

std::expected<PlatformRelease, QString> selectPlatformRelease(const ReleaseManifest& manifest,
                                                              const QStringList& platformKeys) {
    const Json& raw = manifest.raw;
    const auto platforms = raw.find("platforms");
    if (platforms == raw.end() || platforms->is_null())
        return releaseFrom(raw, QStringLiteral("the release"));

    for (const QString& key : platformKeys) {
        const auto entry = platforms->find(key.toStdString());
        if (entry == platforms->end())
            continue;
        if (!entry->is_object())
            return std::unexpected(
                QStringLiteral("The release manifest's platform \"%1\" is not an object").arg(key));
        return releaseFrom(*entry, QStringLiteral("platform \"%1\"").arg(key));
    }
    return std::unexpected(QStringLiteral("The release manifest has no entry for platform %1")
                               .arg(platformKeys.join(QStringLiteral(" or "))));
}

} // namespace revodivi::host
