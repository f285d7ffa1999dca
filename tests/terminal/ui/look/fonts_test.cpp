#include "terminal/domain/offer_text.h"
#include "terminal/ui/look/fonts.h"
#include "terminal/ui/text/composed_texts.h"
#include "terminal/ui/text/locale_format.h"
#include "terminal/ui/text/register_texts.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <array>
#include <chrono>
#include <string>
#include <vector>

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

// ---------------------------------------------------------------------------
// Everything the register writes itself is drawn by a bundled face.

const std::array kWeights{QFont::Normal, QFont::DemiBold, QFont::Bold, QFont::ExtraBold};

/// Every text the register writes in the locale: both tables, amounts in
/// every currency, the digit sets, dates and the composed lines.
QStringList writtenTexts(Locale locale) {
    QStringList texts;
    for (const TextKey key : allTextKeys())
        texts << text(locale, key);
    for (const domain::OfferTextEntry& entry : domain::offerTextTable())
        texts << text(locale, entry.id);
    for (const char* currency : {"USD", "ILS", "JOD", "EUR"})
        texts << formatMoney(locale, 1234567, currency)
              << offerSaving(locale, formatMoney(locale, 1124, currency));
    texts << formatMoneyOrDash(locale, 1.5, "USD") << formatNumber(locale, 1234567);
    using namespace std::chrono;
    const sys_days day = 2026y / December / 15;
    texts << formatDateTime(locale, day + 9h + 5min) << formatDateTime(locale, day + 21h + 5min);
    texts << pointsAward(locale, 142) << pointsBadge(locale, 9) << historyPoints(locale, 9, 40)
          << pendingCount(locale, 3) << recoveryButtonText(locale, 12)
          << percentText(locale, "12.5") << idFirstLine(locale, "5be31000", "·")
          << redemptionSummary(locale, formatNumber(locale, 100), formatMoney(locale, 500, "USD"))
          << redemptionRange(locale, formatMoney(locale, 1, "EUR"), formatMoney(locale, 9, "EUR"));
    // The digits a cashier may type into an amount field in either language.
    texts << QStringLiteral("0123456789.") << QStringLiteral("٠١٢٣٤٥٦٧٨٩٫٬")
          << QStringLiteral("۰۱۲۳۴۵۶۷۸۹");
    return texts;
}

struct Unbundled {
    QString text;
    QString family;
};

/// The runs of `text` that a face other than the bundled ones draws, or
/// that no face draws (glyph 0).
std::vector<Unbundled> unbundledRuns(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(100000);
    layout.endLayout();
    std::vector<Unbundled> found;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QString family = run.rawFont().familyName();
        const bool bundled = family == kLatinFamily || family == kArabicFamily;
        if (!bundled || run.glyphIndexes().contains(0u))
            found.push_back({text, family});
    }
    return found;
}

TEST_F(BundledFonts, EveryCharacterTheRegisterWritesIsDrawnByABundledFace) {
    for (const Locale locale : {Locale::En, Locale::Ar}) {
        const QStringList texts = writtenTexts(locale);
        for (const Script script : {Script::Latin, Script::Arabic}) {
            for (const QFont::Weight weight : kWeights) {
                SCOPED_TRACE(
                    std::string(localeWord(locale)) +
                    (script == Script::Arabic ? " in the Arabic font " : " in the Latin font ") +
                    std::to_string(weight));
                const QFont font = uiFont(script, kBodyPixelSize, weight);
                for (const QString& written : texts) {
                    for (const Unbundled& run : unbundledRuns(written, font))
                        ADD_FAILURE()
                            << run.text.toStdString() << " drawn by " << run.family.toStdString();
                }
            }
        }
    }
}

TEST_F(BundledFonts, BundledFacesHaveNamesOfTheirOwn) {
    // A system copy of Noto Sans Arabic or Plus Jakarta Sans never stands in.
    for (const QString& family : {kLatinFamily, kArabicFamily}) {
        EXPECT_FALSE(family.startsWith(u"Noto") || family.startsWith(u"Plus"))
            << family.toStdString();
        EXPECT_EQ(QFontDatabase::styles(family).size(), 4) << family.toStdString();
    }
    EXPECT_EQ(bundledFamilies(Script::Arabic), QStringList({kArabicFamily, kLatinFamily}));
    EXPECT_EQ(bundledFamilies(Script::Latin), QStringList({kLatinFamily, kArabicFamily}));
}

// ---------------------------------------------------------------------------
// The Arabic line.

TEST_F(BundledFonts, TheArabicFaceIsDrawnWithItsTightLineBox) {
    // As shipped, the face's line was 1.37 em above and 0.74 em below.
    for (const QFont::Weight weight : kWeights) {
        const QFontMetricsF line(uiFont(Script::Arabic, 100, weight));
        EXPECT_NEAR(line.ascent(), kArabicAscent * 100, 1.0) << weight;
        EXPECT_NEAR(line.descent(), kArabicDescent * 100, 1.0) << weight;
        EXPECT_EQ(line.leading(), 0.0) << weight;
    }
}

TEST_F(BundledFonts, EveryArabicTextStaysInsideItsLine) {
    // Measured large, where a glyph a fraction of a pixel outside its line
    // shows; every weight, every Arabic text the register writes.
    const QStringList texts = writtenTexts(Locale::Ar);
    for (const QFont::Weight weight : kWeights) {
        const QFont font = uiFont(Script::Arabic, 100, weight);
        for (const QString& written : texts) {
            QTextLayout layout(written, font);
            layout.beginLayout();
            layout.createLine().setLineWidth(1e6);
            layout.endLayout();
            for (const QGlyphRun& run : layout.glyphRuns()) {
                if (run.rawFont().familyName() != kArabicFamily)
                    continue;
                const QList<quint32> glyphs = run.glyphIndexes();
                const QList<QPointF> positions = run.positions();
                for (qsizetype index = 0; index < glyphs.size(); ++index) {
                    const QRectF ink = run.rawFont().pathForGlyph(glyphs[index]).boundingRect();
                    const qreal baseline = positions[index].y() - layout.lineAt(0).ascent();
                    EXPECT_LE(-(ink.top() + baseline), kArabicAscent * 100)
                        << written.toStdString();
                    EXPECT_LE(ink.bottom() + baseline, kArabicDescent * 100)
                        << written.toStdString();
                }
            }
        }
    }
}

} // namespace
} // namespace revodivi::ui::look
