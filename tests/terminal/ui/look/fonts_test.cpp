#include "terminal/ui/look/fonts.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

namespace revodivi::ui::look {
namespace {

class BundledFonts : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(registerBundledFonts()); }
};

/// The family each run of `text` is drawn with.
QStringList familiesDrawing(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun& run : layout.glyphRuns())
        families.append(run.rawFont().familyName());
    return families;
}

TEST_F(BundledFonts, BothFamiliesAreInTheDatabase) {
    const QStringList families = QFontDatabase::families();
    EXPECT_TRUE(families.contains(kLatinFamily));
    EXPECT_TRUE(families.contains(kArabicFamily));
    // Loading twice adds nothing and still answers.
    EXPECT_TRUE(registerBundledFonts());
}

struct FaceCase {
    Script script;
    QFont::Weight weight;
    QString family;
};

void PrintTo(const FaceCase& c, std::ostream* out) {
    *out << (c.script == Script::Arabic ? "Arabic " : "Latin ") << c.weight;
}

class ResolvedFace : public BundledFonts, public ::testing::WithParamInterface<FaceCase> {};

TEST_P(ResolvedFace, FirstFamilyOfTheScriptInTheAskedWeight) {
    const FaceCase& c = GetParam();
    const QFont font = uiFont(c.script, 14, c.weight);
    const QFontInfo info(font);
    EXPECT_EQ(info.family(), c.family);
    EXPECT_EQ(info.weight(), c.weight);
    EXPECT_EQ(info.pixelSize(), 14);
}

INSTANTIATE_TEST_SUITE_P(Faces, ResolvedFace,
                         ::testing::Values(FaceCase{Script::Latin, QFont::Normal, kLatinFamily},
                                           FaceCase{Script::Latin, QFont::DemiBold, kLatinFamily},
                                           FaceCase{Script::Latin, QFont::Bold, kLatinFamily},
                                           FaceCase{Script::Latin, QFont::ExtraBold, kLatinFamily},
                                           FaceCase{Script::Arabic, QFont::Normal, kArabicFamily},
                                           FaceCase{Script::Arabic, QFont::DemiBold, kArabicFamily},
                                           FaceCase{Script::Arabic, QFont::Bold, kArabicFamily},
                                           FaceCase{Script::Arabic, QFont::ExtraBold,
                                                    kArabicFamily}));

TEST_F(BundledFonts, ArabicFaceCoversTheLetters) {
    const QFontMetrics metrics(uiFont(Script::Arabic));
    // ba, ta, alef, lam, yeh, teh marbuta, Arabic-Indic digits four and seven.
    for (const char16_t letter :
         {u'\u0628', u'\u062A', u'\u0627', u'\u0644', u'\u064A', u'\u0629', u'\u0664', u'\u0667'})
        EXPECT_TRUE(metrics.inFont(QChar(letter))) << int(letter);
}

TEST_F(BundledFonts, ArabicInAnEnglishFontFallsBackToTheBundledArabicFace) {
    const QString mixed = QStringLiteral("Points \u0646\u0642\u0627\u0637");
    const QStringList families = familiesDrawing(mixed, uiFont(Script::Latin));
    EXPECT_TRUE(families.contains(kLatinFamily)) << families.join(u',').toStdString();
    EXPECT_TRUE(families.contains(kArabicFamily)) << families.join(u',').toStdString();
    for (const QString& family : families)
        EXPECT_TRUE(family == kLatinFamily || family == kArabicFamily) << family.toStdString();
}

TEST_F(BundledFonts, ArabicTextInTheArabicFontUsesOnlyTheArabicFace) {
    const QString sale =
        QStringLiteral("\u0627\u0644\u0628\u064A\u0639 \u0627\u0644\u062D\u0627\u0644\u064A");
    const QStringList families = familiesDrawing(sale, uiFont(Script::Arabic, 13, QFont::Bold));
    ASSERT_FALSE(families.isEmpty());
    for (const QString& family : families)
        EXPECT_EQ(family, kArabicFamily);
}

TEST_F(BundledFonts, SectionTitlesAreSpacedOnlyInLatinScript) {
    EXPECT_GT(sectionTitleFont(Script::Latin).letterSpacing(), 100);
    EXPECT_EQ(sectionTitleFont(Script::Latin).letterSpacingType(), QFont::PercentageSpacing);
    const QFont arabic = sectionTitleFont(Script::Arabic);
    EXPECT_TRUE(
        arabic.letterSpacing() == 0 ||
        (arabic.letterSpacingType() == QFont::PercentageSpacing && arabic.letterSpacing() == 100));
    EXPECT_EQ(QFontInfo(arabic).family(), kArabicFamily);
}

TEST_F(BundledFonts, PairCodeIsBoldSpacedLatin) {
    const QFont code = pairCodeFont();
    EXPECT_EQ(QFontInfo(code).family(), kLatinFamily);
    EXPECT_EQ(QFontInfo(code).weight(), QFont::Bold);
    EXPECT_GT(code.letterSpacing(), 0);
}

} // namespace
} // namespace revodivi::ui::look
