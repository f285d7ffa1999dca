#include "host/updates/release_comment.h"

#include <gtest/gtest.h>

#include <optional>

namespace revodivi::host {
namespace {

struct CommentCase {
    const char* comment;
    /// None: accepted.
    std::optional<const char*> refusal;
};

void PrintTo(const CommentCase& row, std::ostream* out) {
    *out << '"' << row.comment << '"';
}

class ReleaseComments : public ::testing::TestWithParam<CommentCase> {};

TEST_P(ReleaseComments, AreCheckedAgainstTheReleaseAndThisPlatform) {
    const auto version = parseSemanticVersion(QStringLiteral("0.3.19"));
    ASSERT_TRUE(version.has_value());
    const auto checked =
        checkReleaseComment(GetParam().comment, *version,
                            {QStringLiteral("linux-x86_64-app"), QStringLiteral("linux-x86_64")});
    if (!GetParam().refusal) {
        EXPECT_TRUE(checked.has_value()) << checked.error().toStdString();
        return;
    }
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error(), QString::fromUtf8(*GetParam().refusal));
}

INSTANTIATE_TEST_SUITE_P(
    Comments, ReleaseComments,
    ::testing::Values(
        CommentCase{"revodivi version:0.3.19 platform:linux-x86_64", {}},
        CommentCase{"revodivi version:v0.3.19 platform:linux-aarch64,linux-x86_64-app", {}},
        CommentCase{"revodivi platform:linux-x86_64 built-by:ci version:0.3.19", {}},
        CommentCase{"timestamp:1740823200\tfile:revodivi-0.3.19-linux-x86_64.app.tar.gz\thashed",
                    kSignatureNamesNoRelease},
        CommentCase{"", kSignatureNamesNoRelease},
        CommentCase{"revodivi-0.3.19 version:0.3.19 platform:linux-x86_64",
                    kSignatureNamesNoRelease},
        CommentCase{"revodivi platform:linux-x86_64", kSignatureNamesNoRelease},
        CommentCase{"revodivi version:0.3.18 platform:linux-x86_64", kSignatureForAnotherVersion},
        CommentCase{"revodivi version:0.3.19-rc.1 platform:linux-x86_64",
                    kSignatureForAnotherVersion},
        CommentCase{"revodivi version:0.3.19+other platform:linux-x86_64",
                    kSignatureForAnotherVersion},
        CommentCase{"revodivi version:0.3.19 platform:linux-aarch64,darwin-x86_64",
                    kSignatureForAnotherPlatform},
        CommentCase{"revodivi version:0.3.19 version:9.9.9 platform:linux-x86_64",
                    kSignatureReleaseMalformed},
        CommentCase{"revodivi version:0.3.19", kSignatureReleaseMalformed},
        CommentCase{"revodivi version:0.3.19  platform:linux-x86_64", kSignatureReleaseMalformed},
        CommentCase{"revodivi version:latest platform:linux-x86_64", kSignatureReleaseMalformed},
        CommentCase{"revodivi version:0.3.19 platform:linux-x86_64,", kSignatureReleaseMalformed}));

TEST(ReleaseComment, ToolFormIsReadBack) {
    const std::string comment =
        formatReleaseComment(QStringLiteral("0.3.19"), {QStringLiteral("darwin-aarch64-app"),
                                                        QStringLiteral("darwin-aarch64")});
    EXPECT_EQ(comment, "revodivi version:0.3.19 platform:darwin-aarch64-app,darwin-aarch64");
    const auto parsed = parseReleaseComment(comment);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->version, QStringLiteral("0.3.19"));
    EXPECT_EQ(parsed->platforms, QStringList({QStringLiteral("darwin-aarch64-app"),
                                              QStringLiteral("darwin-aarch64")}));
}

} // namespace
} // namespace revodivi::host
