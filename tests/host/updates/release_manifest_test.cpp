#include "host/updates/release_manifest.h"
#include "host/updates/update_config.h"

#include <gtest/gtest.h>

namespace revodivi::host {
namespace {

using Json = nlohmann::ordered_json;

const QStringList kAppKeys{QStringLiteral("linux-x86_64-app"), QStringLiteral("linux-x86_64")};
const QStringList kPlainKeys{QStringLiteral("linux-x86_64")};

Json entry(const std::string& name) {
    return {{"url", "https://example.com/" + name + ".tar.gz"}, {"signature", "sig-" + name}};
}

struct Selection {
    const char* name;
    Json manifest;
    QStringList keys;
    /// The archive chosen, or empty when the selection must fail.
    std::string expectedName;
};

void PrintTo(const Selection& row, std::ostream* out) {
    *out << row.name;
}

class PlatformSelection : public ::testing::TestWithParam<Selection> {};

TEST_P(PlatformSelection, PicksTheFirstMatchingEntry) {
    Json manifest = GetParam().manifest;
    manifest["version"] = "0.3.19";
    const auto parsed = parseReleaseManifest(QByteArray::fromStdString(manifest.dump()));
    ASSERT_TRUE(parsed.has_value()) << parsed.error().toStdString();
    const auto release = selectPlatformRelease(*parsed, GetParam().keys);
    if (GetParam().expectedName.empty()) {
        EXPECT_FALSE(release.has_value());
        return;
    }
    ASSERT_TRUE(release.has_value()) << release.error().toStdString();
    EXPECT_EQ(release->url.toString().toStdString(),
              "https://example.com/" + GetParam().expectedName + ".tar.gz");
    EXPECT_EQ(release->signature.toStdString(), "sig-" + GetParam().expectedName);
}

INSTANTIATE_TEST_SUITE_P(
    Manifests, PlatformSelection,
    ::testing::Values(
        Selection{
            "KindFirst",
            {{"platforms", {{"linux-x86_64", entry("plain")}, {"linux-x86_64-app", entry("app")}}}},
            kAppKeys,
            "app"},
        Selection{"FallsBackToPlainKey",
                  {{"platforms", {{"linux-x86_64", entry("plain")}}}},
                  kAppKeys,
                  "plain"},
        Selection{
            "NoKindSkipsKindEntry",
            {{"platforms", {{"linux-x86_64-app", entry("app")}, {"linux-x86_64", entry("plain")}}}},
            kPlainKeys,
            "plain"},
        Selection{"OnlyKindEntryWithoutKind",
                  {{"platforms", {{"linux-x86_64-app", entry("app")}}}},
                  kPlainKeys,
                  ""},
        Selection{"OtherArchitectureOnly",
                  {{"platforms", {{"linux-aarch64", entry("arm")}}}},
                  kAppKeys,
                  ""},
        Selection{"TopLevelWithoutPlatforms",
                  {{"url", "https://example.com/top.tar.gz"}, {"signature", "sig-top"}},
                  kAppKeys,
                  "top"},
        Selection{"TopLevelIgnoredWhenPlatformsGiven",
                  {{"url", "https://example.com/top.tar.gz"},
                   {"signature", "sig-top"},
                   {"platforms", {{"darwin-aarch64", entry("mac")}}}},
                  kAppKeys,
                  ""},
        Selection{
            "TopLevelWithoutSignature", {{"url", "https://example.com/top.tar.gz"}}, kAppKeys, ""},
        Selection{"EntryWithoutSignature",
                  {{"platforms", {{"linux-x86_64", {{"url", "https://example.com/x.tar.gz"}}}}}},
                  kAppKeys,
                  ""},
        Selection{"EntryWithoutUrl",
                  {{"platforms", {{"linux-x86_64", {{"signature", "s"}}}}}},
                  kAppKeys,
                  ""},
        Selection{"EntryNotAnObject", {{"platforms", {{"linux-x86_64", "x"}}}}, kAppKeys, ""},
        Selection{"RelativeUrl",
                  {{"platforms", {{"linux-x86_64", {{"url", "x.tar.gz"}, {"signature", "s"}}}}}},
                  kAppKeys,
                  ""}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ReleaseManifest, KeepsItsFieldsAndTheWholeDocument) {
    const QByteArray body =
        R"({"version":"v0.3.19","notes":"Faster scans","pub_date":"2025-01-02T03:04:05Z",)"
        R"("extra":{"b":1,"a":2},"platforms":{}})";
    const auto manifest = parseReleaseManifest(body);
    ASSERT_TRUE(manifest.has_value());
    EXPECT_EQ(manifest->versionText, QStringLiteral("v0.3.19"));
    EXPECT_EQ(manifest->version, *parseSemanticVersion(QStringLiteral("0.3.19")));
    EXPECT_EQ(manifest->notes, QStringLiteral("Faster scans"));
    EXPECT_EQ(manifest->pubDate, QStringLiteral("2025-01-02T03:04:05Z"));
    // Member order as published.
    EXPECT_EQ(manifest->raw.dump(), Json::parse(body.toStdString()).dump());
    EXPECT_EQ(manifest->raw["extra"].begin().key(), "b");
}

TEST(ReleaseManifest, OptionalFieldsMayBeMissing) {
    const auto manifest = parseReleaseManifest(R"({"version":"0.3.19"})");
    ASSERT_TRUE(manifest.has_value());
    EXPECT_FALSE(manifest->notes.has_value());
    EXPECT_FALSE(manifest->pubDate.has_value());
}

TEST(ReleaseManifest, MalformedDocumentsAreRefused) {
    for (const char* body :
         {"", "not json", "[]", "{}", R"({"version":3})", R"({"version":"soon"})",
          R"({"version":"0.3.19","notes":5})", R"({"version":"0.3.19","pub_date":[]})",
          R"({"version":"0.3.19","platforms":[]})"}) {
        EXPECT_FALSE(parseReleaseManifest(QByteArray(body)).has_value()) << body;
    }
}

TEST(PlatformKeys, KindFirstThenPlain) {
    EXPECT_EQ(
        platformKeys(QStringLiteral("linux"), QStringLiteral("x86_64"), QStringLiteral("app")),
        kAppKeys);
    EXPECT_EQ(platformKeys(QStringLiteral("linux"), QStringLiteral("x86_64"), QString()),
              kPlainKeys);
#if defined(Q_OS_LINUX) && defined(__x86_64__)
    EXPECT_EQ(platformKeysForThisBuild(QStringLiteral("app")), kAppKeys);
#endif
}

} // namespace
} // namespace revodivi::host
