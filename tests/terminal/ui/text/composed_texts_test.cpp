#include "terminal/ui/look/fonts.h"
#include "terminal/ui/text/bidi_marks.h"
#include "terminal/ui/text/composed_texts.h"
#include "terminal/ui/text/locale_format.h"
#include "terminal/ui/text/register_texts.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace revodivi::ui {
namespace {

/// Stands for a run of Arabic letters in what is drawn.
constexpr QChar kWord = u'ع';

/// The characters told apart in a drawing; the last four are left out.
const QString kAlphabet = QStringLiteral("0123456789+\u2212/()%$US\u00B7:\u2013.\u00D7abcdef"
                                         "\u0660\u0661\u0662\u0663\u0664\u0665\u0666\u0667"
                                         "\u0668\u0669\u066B\u066C\u20AA");
const QString kUnseen = QStringLiteral(" \u00A0\u200E\u200F");

/// What the cashier sees, left to right: each digit, sign and Latin letter
/// as itself, each run of Arabic letters as one kWord, spaces and marks left
/// out. Laid out in the bundled Arabic font and, as a label does, in the
/// direction of the text's first strong letter unless a button's direction
/// is given.
QString drawn(const QString& text, std::optional<Qt::LayoutDirection> direction = std::nullopt) {
    QTextLayout layout(text, look::uiFont(look::Script::Arabic));
    QTextOption option;
    option.setTextDirection(
        direction.value_or(text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight));
    layout.setTextOption(option);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    std::vector<std::pair<qreal, QChar>> glyphs;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont font = run.rawFont();
        std::map<quint32, QChar> known;
        for (const QChar character : kAlphabet + kUnseen) {
            const QList<quint32> indexes = font.glyphIndexesForString(QString(character));
            if (!indexes.isEmpty() && indexes.front() != 0)
                known.try_emplace(indexes.front(), kUnseen.contains(character) ? u' ' : character);
        }
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype index = 0; index < indexes.size(); ++index) {
            const auto found = known.find(indexes[index]);
            glyphs.emplace_back(positions[index].x(), found != known.end() ? found->second : kWord);
        }
    }
    std::ranges::stable_sort(glyphs, {}, &std::pair<qreal, QChar>::first);
    QString shown;
    for (const auto& [x, character] : glyphs) {
        if (character == u' ' || (character == kWord && shown.endsWith(kWord)))
            continue;
        shown += character;
    }
    return shown;
}

class ComposedTexts : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(look::registerBundledFonts()); }
};

struct EnglishCase {
    const char* name;
    QString composed;
    QString expected;
};

TEST_F(ComposedTexts, EnglishIsPlainText) {
    // The end-to-end scripts find these by their accessible names.
    const std::vector<EnglishCase> cases{
        {"points row", pointsAward(Locale::En, 142), "+142 points"},
        {"points badge", pointsBadge(Locale::En, 142), "+142"},
        {"history points", historyPoints(Locale::En, 9, 0), "+9 / \u22120 points"},
        {"pending pill", pendingCount(Locale::En, 3), "3 pending"},
        {"recovery button", recoveryButtonText(Locale::En, 1), "Recovery queue (1)"},
        {"offer saving", offerSaving(Locale::En, "$11.24"), "\u2212$11.24"},
        {"no saving", offerSaving(Locale::En, kMoneyDash), kMoneyDash},
        {"summary", redemptionSummary(Locale::En, "100", "$5.00"), "100 points \u2192 $5.00 off"},
        {"range", redemptionRange(Locale::En, "$0.01", "$50.00"), "Allowed: $0.01\u2013$50.00"},
        {"percentage", percentText(Locale::En, "12.5"), "12.5%"},
        {"recovery row", idFirstLine(Locale::En, "5be31000", "pending"), "5be31000 · pending"},
        {"history row", idLastLine(Locale::En, "1/2/24, 3:04 PM", "5be31000"),
         "1/2/24, 3:04 PM · 5be31000"},
        {"amount", formatMoney(Locale::En, 123456, "USD"), "$1,234.56"},
    };
    for (const EnglishCase& c : cases)
        EXPECT_EQ(c.composed, c.expected) << c.name;
}

struct ArabicCase {
    const char* name;
    QString composed;
    /// What is drawn, left to right (kWord for a run of Arabic letters).
    QString drawn;
    std::optional<Qt::LayoutDirection> button = std::nullopt;
};

TEST_F(ComposedTexts, ArabicFiguresReadAsInEnglishWithTheFigureFirst) {
    const Locale ar = Locale::Ar;
    const QString pending = text(ar, TextKey::pending);
    const std::vector<ArabicCase> cases{
        // "+142", never "142+"; the figure first, on the right.
        {"points row", pointsAward(ar, 142), "ع+142"},
        {"points badge", pointsBadge(ar, 142), "+142"},
        {"history points", historyPoints(ar, 9, 40), "ع+9/\u221240"},
        {"pending pill", pendingCount(ar, 3), "ع3"},
        {"recovery button", recoveryButtonText(ar, 12), "(12)ع", Qt::RightToLeft},
        // An amount reads number then symbol from the right, "US$" whole.
        {"dollars", formatMoney(ar, 123456, "USD"), "US$١٬٢٣٤٫٥٦"},
        {"shekels", formatMoney(ar, 1250, "ILS"), "₪١٢٫٥٠"},
        {"dinars", formatMoney(ar, 1250, "JOD"), ".ع.ع١٫٢٥٠"},
        {"offer saving", offerSaving(ar, formatMoney(ar, 1124, "USD")), "US$١١٫٢٤\u2212"},
        {"summary", redemptionSummary(ar, formatNumber(ar, 100), formatMoney(ar, 500, "USD")),
         "ع١٠٠عUS$٥٫٠٠ع"},
        {"range", redemptionRange(ar, formatMoney(ar, 1, "USD"), formatMoney(ar, 5000, "USD")),
         "US$٥٠٫٠٠\u2013US$٠٫٠١:ع"},
        {"benefit", text(ar, domain::OfferText::percentage) + " · " + percentText(ar, "12.5"),
         "12.5%·ع"},
        {"recovery row", idFirstLine(ar, "5be31000", pending), "ع·5be31000"},
        {"history row", idLastLine(ar, pending, "5be31000"), "5be31000·ع"},
        {"unit price", formatMoney(ar, 900, "USD") + " ×" + " 2", "2×US$٩٫٠٠"},
    };
    for (const ArabicCase& c : cases)
        EXPECT_EQ(drawn(c.composed, c.button), c.drawn) << c.name;
}

TEST_F(ComposedTexts, WithoutTheMarksArabicTurnsTheFiguresAround) {
    // The faults the marks prevent, as the same texts were once written.
    EXPECT_EQ(drawn("+142 " + text(Locale::Ar, TextKey::points)), "ع142+");
    EXPECT_EQ(drawn(QStringLiteral("\u200F١٢٫٥٠\u00A0US$")), "$US١٢٫٥٠");
}

TEST_F(ComposedTexts, MarksAreAddedOnlyToArabic) {
    EXPECT_EQ(leftToRight(Locale::En, "+9"), "+9");
    EXPECT_EQ(localeLine(Locale::En, "3 pending"), "3 pending");
    EXPECT_EQ(leftToRight(Locale::Ar, "+9"), QString(kLeftToRightMark) + "+9" + kLeftToRightMark);
    EXPECT_TRUE(localeLine(Locale::Ar, "3").isRightToLeft());
}

} // namespace
} // namespace revodivi::ui
