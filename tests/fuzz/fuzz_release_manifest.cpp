// The release manifest the updater fetches, and the release versions in it.
// A manifest is read, or refused with one of the updater's texts; a version
// it accepts orders consistently against the versions a terminal runs, and
// the archive it picks is an absolute address with a signature.
#include "fuzz_check.h"
#include "host/updates/release_manifest.h"
#include "host/updates/semantic_version.h"

#include <QByteArray>
#include <QStringList>

#include <array>
#include <compare>
#include <cstdint>

using namespace revodivi::host;

namespace {

const QStringList kPlatformKeys{QStringLiteral("linux-x86_64-app"), QStringLiteral("linux-x86_64")};

bool isUpdaterText(const QString& failure) {
    return failure.startsWith(QLatin1String("The release manifest")) ||
           failure.startsWith(QLatin1String("Invalid semantic version: "));
}

std::strong_ordering reversed(std::strong_ordering order) {
    return 0 <=> order;
}

void checkOrdering(const SemanticVersion& version) {
    static const std::array kRunning{QStringLiteral("0.3.18"), QStringLiteral("0.3.19-rc.1"),
                                     QStringLiteral("1.0.0-alpha.beta"),
                                     QStringLiteral("1.0.0+build.7")};
    FUZZ_CHECK((version <=> version) == 0);
    for (const QString& text : kRunning) {
        const auto running = parseSemanticVersion(text);
        FUZZ_CHECK(running.has_value());
        FUZZ_CHECK((version <=> *running) == reversed(*running <=> version));
        FUZZ_CHECK((version == *running) == ((version <=> *running) == 0));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto manifest = parseReleaseManifest(body);
    if (!manifest) {
        FUZZ_CHECK(isUpdaterText(manifest.error()));
        return 0;
    }
    // The version as published reads back as the version the updater compares.
    const auto version = parseSemanticVersion(manifest->versionText);
    FUZZ_CHECK(version.has_value() && *version == manifest->version);
    FUZZ_CHECK(version->buildMetadata == manifest->version.buildMetadata);
    FUZZ_CHECK(parseSemanticVersion(QLatin1Char('v') + manifest->versionText) == version);
    checkOrdering(manifest->version);

    const auto release = selectPlatformRelease(*manifest, kPlatformKeys);
    if (!release) {
        FUZZ_CHECK(isUpdaterText(release.error()));
        return 0;
    }
    FUZZ_CHECK(release->url.isValid() && !release->url.isRelative());
    return 0;
}
