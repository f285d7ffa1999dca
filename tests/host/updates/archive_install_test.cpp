#include "host/updates/archive_extract.h"
#include "host/updates/bundle_install.h"
#include "tests/host/updates/update_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <chrono>

namespace revodivi::host {
namespace {

using namespace revodivi::host::testing;
using Kind = Member::Kind;

/// A destination "root" with a sibling "outside" that nothing may reach.
class ArchiveExtraction : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_directory.isValid());
        m_base = fs::canonical(fs::path(m_directory.path().toStdString()));
        fs::create_directories(root());
        fs::create_directories(outside());
    }

    fs::path root() const { return m_base / "root"; }
    fs::path outside() const { return m_base / "outside"; }
    bool outsideIsEmpty() const { return fs::is_empty(outside()) && !fs::exists(m_base / "evil"); }

    QTemporaryDir m_directory;
    fs::path m_base;
};

struct HostileArchive {
    const char* name;
    std::vector<Member> members;
};

void PrintTo(const HostileArchive& row, std::ostream* out) {
    *out << row.name;
}

class HostileArchives : public ArchiveExtraction,
                        public ::testing::WithParamInterface<HostileArchive> {};

TEST_P(HostileArchives, AreRefusedWithoutWritingOutside) {
    std::vector<Member> members = GetParam().members;
    for (Member& member : members) {
        // "@" stands for the absolute path of the directory beside the root.
        if (const auto at = member.name.find('@'); at != std::string::npos)
            member.name.replace(at, 1, outside().string());
        if (const auto at = member.data.find('@'); at != std::string::npos)
            member.data.replace(at, 1, outside().string());
    }
    const auto extracted = extractTarGz(craftTarGz(members), root());
    EXPECT_FALSE(extracted.has_value());
    EXPECT_TRUE(outsideIsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Members, HostileArchives,
    ::testing::Values(
        HostileArchive{"DotDot", {{"../outside/evil", Kind::File, "x"}}},
        HostileArchive{"DotDotInside", {{"a/../../outside/evil", Kind::File, "x"}}},
        HostileArchive{"DotDotAfterGoodMembers",
                       {{"App.app/", Kind::Directory, ""},
                        {"App.app/ok", Kind::File, "x"},
                        {"App.app/../../evil", Kind::File, "x"}}},
        HostileArchive{"AbsolutePath", {{"@/evil", Kind::File, "x"}}},
        HostileArchive{"AbsoluteLink",
                       {{"link", Kind::SymbolicLink, "@"}, {"link/evil", Kind::File, "x"}}},
        HostileArchive{"LinkClimbingOut", {{"a/link", Kind::SymbolicLink, "../../outside"}}},
        // Each link looks harmless on its own; together they reach the parent.
        HostileArchive{"ChainedLinks",
                       {{"d/e/up", Kind::SymbolicLink, "../.."},
                        {"d/e/out", Kind::SymbolicLink, "up/../outside"}}},
        HostileArchive{"HardLinkOut", {{"h", Kind::HardLink, "../outside/evil"}}},
        HostileArchive{"HardLinkAbsolute", {{"h", Kind::HardLink, "@/evil"}}},
        HostileArchive{"LinkToDotThenClimb",
                       {{"inner/l", Kind::SymbolicLink, "."},
                        {"esc", Kind::SymbolicLink, "inner/l/../../outside"}}},
        HostileArchive{"Device", {{"dev", Kind::CharacterDevice, ""}}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ArchiveExtraction, LinksThatStayInsideAreKept) {
    const auto extracted =
        extractTarGz(craftTarGz({{"./App.app/", Kind::Directory, ""},
                                 {"./App.app/bin/tool", Kind::File, "tool"},
                                 {"./App.app/lib/current", Kind::SymbolicLink, "../bin"},
                                 {"./App.app/lib/tool-again", Kind::HardLink, "App.app/bin/tool"},
                                 {"App.app/Versions/Current", Kind::SymbolicLink, "A"},
                                 {"App.app/Versions/A/data", Kind::File, "data"}}),
                     root());
    ASSERT_TRUE(extracted.has_value()) << extracted.error().toStdString();
    EXPECT_EQ(readFile(root() / "App.app/lib/current/tool"), "tool");
    EXPECT_EQ(readFile(root() / "App.app/lib/tool-again"), "tool");
    EXPECT_EQ(readFile(root() / "App.app/Versions/Current/data"), "data");
    EXPECT_TRUE(fs::is_symlink(root() / "App.app/lib/current"));
}

TEST_F(ArchiveExtraction, DamagedArchiveIsRefused) {
    QByteArray archive = craftTarGz({{"App.app/x", Kind::File, std::string(5000, 'x')}});
    EXPECT_FALSE(extractTarGz(archive.left(archive.size() / 2), root()).has_value());
    EXPECT_FALSE(extractTarGz(QByteArray("plain text, not an archive"), root()).has_value());
}

TEST(ArchivePaths, MemberPathsAndLinkTargets) {
    EXPECT_EQ(safeMemberPath("./a//b/./c"), fs::path("a/b/c"));
    EXPECT_EQ(safeMemberPath("./"), fs::path());
    EXPECT_FALSE(safeMemberPath("/a").has_value());
    EXPECT_FALSE(safeMemberPath("a/../b").has_value());
    EXPECT_TRUE(linkTargetStaysInside("a/b/link", "../../c"));
    EXPECT_FALSE(linkTargetStaysInside("a/b/link", "../../../c"));
    EXPECT_FALSE(linkTargetStaysInside("link", "/etc"));
    EXPECT_FALSE(linkTargetStaysInside("link", ""));
}

/// An installed bundle "VELTO Revodivi.app" in its own application folder.
class BundleInstall : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_directory.isValid());
        m_base = fs::path(m_directory.path().toStdString());
        fs::create_directories(applications());
        fs::create_directories(work());
        writeBundle(installed(), "old");
    }

    fs::path applications() const { return m_base / "Applications"; }
    fs::path installed() const { return applications() / "VELTO Revodivi.app"; }
    fs::path work() const { return m_base / "work"; }

    /// A release archive whose bundle holds `marker`, with a modification
    /// time long past.
    QByteArray releaseArchive(const QByteArray& marker) const {
        const fs::path bundle = work() / "release" / "VELTO Revodivi.app";
        fs::remove_all(bundle);
        writeBundle(bundle, marker);
        fs::last_write_time(bundle,
                            fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 10));
        return packBundle(bundle, work());
    }

    /// What the application folder holds, hidden entries included.
    QStringList applicationFolder() const {
        return QDir(QString::fromStdString(applications().string()))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_directory;
    fs::path m_base;
};

TEST_F(BundleInstall, NewBundleReplacesTheInstalledOne) {
    const auto before = fs::file_time_type::clock::now() - std::chrono::minutes(1);
    const auto installedResult = installBundleArchive(releaseArchive("new"), installed());
    ASSERT_TRUE(installedResult.has_value()) << installedResult.error().toStdString();
    EXPECT_EQ(bundleMarker(installed()), "new");
    EXPECT_EQ(readFile(installed() / "lib" / "revodivi-link"), "new");
    EXPECT_TRUE(fs::status(installed() / "revodivi").permissions() >= fs::perms::owner_exec);
    // The archive's old time is replaced, so the system sees a new bundle.
    EXPECT_GT(fs::last_write_time(installed()), before);
    // The old bundle left with the working directory.
    EXPECT_EQ(applicationFolder(), QStringList{QStringLiteral("VELTO Revodivi.app")});
}

TEST_F(BundleInstall, BundleFoundBelowTheArchiveRoot) {
    const auto archive =
        craftTarGz({{"release/", Kind::Directory, ""},
                    {"release/readme", Kind::File, "read me"},
                    {"release/VELTO Revodivi.app/revodivi", Kind::File, "nested"}});
    const auto result = installBundleArchive(archive, installed());
    ASSERT_TRUE(result.has_value()) << result.error().toStdString();
    EXPECT_EQ(bundleMarker(installed()), "nested");
}

TEST_F(BundleInstall, ArchiveWithoutBundleLeavesTheInstalledOne) {
    const auto archive = craftTarGz({{"VELTO Revodivi/revodivi", Kind::File, "no bundle"},
                                     {"notes.app.txt", Kind::File, "a file, not a bundle"}});
    const auto result = installBundleArchive(archive, installed());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), QStringLiteral("The update archive holds no application bundle"));
    EXPECT_EQ(bundleMarker(installed()), "old");
    EXPECT_EQ(applicationFolder(), QStringList{QStringLiteral("VELTO Revodivi.app")});
}

TEST_F(BundleInstall, HostileArchiveLeavesTheInstalledOne) {
    const auto archive = craftTarGz({{"VELTO Revodivi.app/revodivi", Kind::File, "new"},
                                     {"VELTO Revodivi.app/../../evil", Kind::File, "x"}});
    EXPECT_FALSE(installBundleArchive(archive, installed()).has_value());
    EXPECT_EQ(bundleMarker(installed()), "old");
    EXPECT_FALSE(fs::exists(m_base / "evil"));
    EXPECT_EQ(applicationFolder(), QStringList{QStringLiteral("VELTO Revodivi.app")});
}

TEST_F(BundleInstall, FailureAfterTheMovePutsTheOldBundleBack) {
    fs::path seenInPlace;
    const auto result = installBundleArchive(releaseArchive("new"), installed(),
                                             [&seenInPlace](const fs::path& bundle) {
                                                 seenInPlace = bundle;
                                                 EXPECT_EQ(bundleMarker(bundle), "new");
                                                 return std::make_error_code(std::errc::io_error);
                                             });
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(seenInPlace, installed());
    EXPECT_EQ(bundleMarker(installed()), "old");
    EXPECT_EQ(applicationFolder(), QStringList{QStringLiteral("VELTO Revodivi.app")});
}

TEST_F(BundleInstall, MissingInstalledBundleFails) {
    fs::remove_all(installed());
    EXPECT_FALSE(installBundleArchive(releaseArchive("new"), installed()).has_value());
    EXPECT_TRUE(applicationFolder().isEmpty());
}

TEST_F(BundleInstall, ReplaceFailingToMoveTheNewBundleRestoresTheOld) {
    fs::create_directories(work() / "aside");
    // The replacement does not exist, so the second move fails.
    const auto result = replaceBundle(installed(), work() / "missing.app", work() / "aside");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(bundleMarker(installed()), "old");
    EXPECT_TRUE(fs::is_empty(work() / "aside"));
}

TEST(FindApplicationBundle, ShallowestFirstAndNotThroughLinks) {
    QTemporaryDir directory;
    const fs::path root(directory.path().toStdString());
    fs::create_directories(root / "a" / "Deep.app");
    fs::create_directories(root / "b.app.d");
    fs::create_directories(root / "z" / "Zed.app");
    fs::create_directory_symlink(root / "a" / "Deep.app", root / "Link.app");
    EXPECT_EQ(findApplicationBundle(root), root / "a" / "Deep.app");
    fs::create_directories(root / "Top.app");
    EXPECT_EQ(findApplicationBundle(root), root / "Top.app");
}

} // namespace
} // namespace revodivi::host
