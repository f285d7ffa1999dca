#include "host/updates/update_config.h"
#include "host/updates/updater.h"
#include "revodivi/build_settings.h"

#include <gtest/gtest.h>

namespace revodivi::host {
namespace {

#ifdef REVODIVI_DEVELOPMENT
constexpr bool kLoopbackHttpAllowed = true;
#else
constexpr bool kLoopbackHttpAllowed = false;
#endif

struct Endpoint {
    const char* url;
    bool accepted;
};

void PrintTo(const Endpoint& row, std::ostream* out) {
    *out << '"' << row.url << '"';
}

class UpdateEndpoint : public ::testing::TestWithParam<Endpoint> {};

TEST_P(UpdateEndpoint, OnlyHttpsOrLoopbackInDevelopment) {
    const QUrl url(QString::fromLatin1(GetParam().url));
    EXPECT_EQ(validateUpdateEndpoint(url).has_value(), GetParam().accepted) << GetParam().url;
    // The component itself refuses what start-up would refuse.
    EXPECT_EQ(Updater::create(UpdaterConfig{.endpoint = url}).has_value(), GetParam().accepted);
    // Archives come over the same channels only.
    EXPECT_EQ(validateUpdateArchiveUrl(url).has_value(), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, UpdateEndpoint,
    ::testing::Values(
        Endpoint{
            "https://abc.supabase.co/storage/v1/object/public/velto-terminal-updates/production/"
            "latest.json",
            true},
        Endpoint{"HTTPS://example.com/latest.json", true},
        Endpoint{
            "http://abc.supabase.co/storage/v1/object/public/velto-terminal-updates/production/"
            "latest.json",
            false},
        Endpoint{"http://10.0.0.5/latest.json", false},
        Endpoint{"ftp://example.com/latest.json", false},
        Endpoint{"file:///tmp/latest.json", false}, Endpoint{"", false},
        Endpoint{"https://", false},
        Endpoint{"http://127.0.0.1:54321/latest.json", kLoopbackHttpAllowed},
        Endpoint{"http://localhost:54321/latest.json", kLoopbackHttpAllowed},
        Endpoint{"http://[::1]:54321/latest.json", kLoopbackHttpAllowed},
        Endpoint{"http://127.0.0.1.example.com/latest.json", false}));

TEST(UpdaterConfig, BuildConfigurationCarriesVersionAndPlatform) {
    const UpdaterConfig config =
        makeUpdaterConfig(QStringLiteral("https://example.com/latest.json"), QStringLiteral("key"),
                          QStringLiteral("app"));
    EXPECT_EQ(config.endpoint, QUrl(QStringLiteral("https://example.com/latest.json")));
    EXPECT_EQ(config.currentVersion, QString::fromUtf8(build::kVersion));
    EXPECT_EQ(config.platformKeys, platformKeysForThisBuild(QStringLiteral("app")));
    // Installs go to the running executable's bundle unless a test says otherwise.
    EXPECT_TRUE(config.installedBundle.empty());
    EXPECT_FALSE(config.downloadDirectory.empty());
    EXPECT_EQ(config.maxArchiveBytes, kMaxUpdateArchiveBytes);
}

TEST(UpdaterConfig, TestExecutableIsNotAnApplicationBundle) {
    // Run from the build tree: an install must find nothing to replace.
    EXPECT_FALSE(runningApplicationBundle().has_value());
}

} // namespace
} // namespace revodivi::host
