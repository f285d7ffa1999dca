#include "host/updates/semantic_version.h"

#include <gtest/gtest.h>

namespace revodivi::host {
namespace {

struct Ordered {
    const char* lower;
    const char* higher;
};

void PrintTo(const Ordered& row, std::ostream* out) {
    *out << row.lower << " < " << row.higher;
}

class SemanticVersionOrder : public ::testing::TestWithParam<Ordered> {};

TEST_P(SemanticVersionOrder, LowerRanksBelowHigher) {
    const auto lower = parseSemanticVersion(QString::fromLatin1(GetParam().lower));
    const auto higher = parseSemanticVersion(QString::fromLatin1(GetParam().higher));
    ASSERT_TRUE(lower.has_value()) << lower.error().toStdString();
    ASSERT_TRUE(higher.has_value()) << higher.error().toStdString();
    EXPECT_LT(*lower, *higher);
    EXPECT_GT(*higher, *lower);
    EXPECT_NE(*lower, *higher);
}

INSTANTIATE_TEST_SUITE_P(
    Precedence, SemanticVersionOrder,
    ::testing::Values(
        Ordered{"0.3.18", "0.3.19"}, Ordered{"0.3.17", "0.3.18"}, Ordered{"0.3.99", "0.3.100"},
        Ordered{"0.3.18", "0.4.0"}, Ordered{"0.9.9", "1.0.0"}, Ordered{"0.3.18", "v0.3.19"},
        Ordered{"0.3.18", "0.3.19-rc.1"}, Ordered{"0.3.19-rc.1", "0.3.19"},
        Ordered{"1.0.0-alpha", "1.0.0-alpha.1"}, Ordered{"1.0.0-alpha.1", "1.0.0-alpha.beta"},
        Ordered{"1.0.0-alpha.beta", "1.0.0-beta"}, Ordered{"1.0.0-beta", "1.0.0-beta.2"},
        Ordered{"1.0.0-beta.2", "1.0.0-beta.11"}, Ordered{"1.0.0-beta.11", "1.0.0-rc.1"},
        Ordered{"1.0.0-rc.1", "1.0.0"}, Ordered{"1.0.0-9", "1.0.0-10"},
        Ordered{"1.0.0-99", "1.0.0-a"}, Ordered{"1.0.0-A", "1.0.0-a"}));

TEST(SemanticVersion, EqualIgnoringLeadingVAndBuildMetadata) {
    for (const char* same :
         {"0.3.18", "v0.3.18", "vv0.3.18", "0.3.18+build.7", "v0.3.18+exp-sha.5"}) {
        const auto version = parseSemanticVersion(QString::fromLatin1(same));
        ASSERT_TRUE(version.has_value()) << same;
        EXPECT_EQ(*version, *parseSemanticVersion(QStringLiteral("0.3.18"))) << same;
    }
}

TEST(SemanticVersion, PartsAreRead) {
    const auto version = parseSemanticVersion(QStringLiteral("v12.0.345-rc.1.x-y+meta.9"));
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(version->major, 12u);
    EXPECT_EQ(version->minor, 0u);
    EXPECT_EQ(version->patch, 345u);
    EXPECT_EQ(version->preRelease, (std::vector<std::string>{"rc", "1", "x-y"}));
    EXPECT_EQ(version->buildMetadata, "meta.9");
}

TEST(SemanticVersion, MalformedTextIsRefused) {
    for (const char* bad : {"", "v", "0.3", "0.3.18.1", "0.03.18", "a.b.c", "0.3.18-",
                            "0.3.18-rc..1", "0.3.18-rc.01", "0.3.18+", "0.3.18+a..b", "0.3.18-rc_1",
                            " 0.3.18", "0.3.-1", "99999999999999999999.0.0"}) {
        EXPECT_FALSE(parseSemanticVersion(QString::fromLatin1(bad)).has_value())
            << '"' << bad << '"';
    }
}

} // namespace
} // namespace revodivi::host
