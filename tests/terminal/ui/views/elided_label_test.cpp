#include "terminal/ui/views/elided_label.h"
#include "tests/support/qstring_print.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace revodivi::ui::testing {
namespace {

const QString kShort = QStringLiteral("Tea");
const QString kTwoWords = QStringLiteral("Corner Market");
const QString kLong = QStringLiteral("Corner Shop of the Old Town Market");
constexpr int kPixelSize = 12;

/// Counts the paint and tooltip-change events a widget receives.
class EventCount final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        else if (event->type() == QEvent::ToolTipChange)
            ++toolTipChanges;
        return false;
    }

    void reset() {
        paints = 0;
        toolTipChanges = 0;
    }

    int paints = 0;
    int toolTipChanges = 0;
};

enum class Width { Wide, Word };

/// What the label is given: its text, width, line limit and font size.
struct Shape {
    const QString* text;
    Width width;
    int lines = 1;
    int fontScale = 1;
};

/// A shown label of its own whose paint and tooltip events are counted.
/// Nothing here turns the event loop, so nothing is painted unless a test
/// asks for it.
struct ShownLabel {
    ShownLabel() {
        QFont font = label->font();
        font.setPixelSize(kPixelSize);
        label->setFont(font);
        host.resize(800, 100);
        host.show();
        label->installEventFilter(&events);
    }

    /// In the base font: Wide holds the long text on one line; Word holds
    /// either word of the two but not both on one line.
    [[nodiscard]] int pixels(Width width) const {
        QFont base = label->font();
        base.setPixelSize(kPixelSize);
        const QFontMetricsF metrics(base);
        const qreal text = width == Width::Wide
                               ? metrics.horizontalAdvance(kLong)
                               : std::max(metrics.horizontalAdvance(QStringLiteral("Corner")),
                                          metrics.horizontalAdvance(QStringLiteral("Market")));
        return static_cast<int>(std::ceil(text)) + 8;
    }

    void give(const Shape& shape) {
        label->setLineLimit(shape.lines);
        QFont font = label->font();
        font.setPixelSize(kPixelSize * shape.fontScale);
        label->setFont(font);
        label->resize(pixels(shape.width), 60);
        label->setText(*shape.text);
    }

    [[nodiscard]] bool cut() const { return !label->toolTip().isEmpty(); }

    QWidget host;
    ElidedLabel* label = new ElidedLabel(&host);
    EventCount events;
};

struct CutCase {
    const char* name;
    Shape before;
    Shape after;
    bool cutBefore;
    bool cutAfter;
};

void PrintTo(const CutCase& row, std::ostream* out) {
    *out << row.name;
}

class ElidedLabelCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(ElidedLabelCut, SetsTheToolTipAsTheTextWidthOrFontChangesWithoutPainting) {
    const CutCase& row = GetParam();
    ShownLabel shown;
    shown.give(row.before);
    EXPECT_EQ(shown.cut(), row.cutBefore);

    shown.give(row.after);
    EXPECT_EQ(shown.cut(), row.cutAfter);
    if (row.cutAfter) {
        EXPECT_EQ(shown.label->toolTip(), *row.after.text);
        ASSERT_FALSE(shown.label->shownLines().isEmpty());
        EXPECT_TRUE(shown.label->shownLines().back().endsWith(QChar(0x2026)))
            << shown.label->shownLines().back().toStdString();
    } else {
        EXPECT_EQ(shown.label->shownLines().join(u' '), *row.after.text);
    }
    EXPECT_EQ(shown.events.paints, 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, ElidedLabelCut,
    ::testing::Values(
        CutCase{"narrower_cuts", {&kLong, Width::Wide}, {&kLong, Width::Word}, false, true},
        CutCase{"wider_shows_whole", {&kLong, Width::Word}, {&kLong, Width::Wide}, true, false},
        CutCase{"longer_text_cuts", {&kShort, Width::Word}, {&kLong, Width::Word}, false, true},
        CutCase{"shorter_text_shows_whole", {&kLong, Width::Word}, {&kShort, Width::Word}, true,
                false},
        CutCase{"larger_font_cuts", {&kLong, Width::Wide}, {&kLong, Width::Wide, 1, 2}, false,
                true},
        CutCase{"second_line_holds_it", {&kTwoWords, Width::Word}, {&kTwoWords, Width::Word, 2},
                true, false}),
    [](const auto& row) { return std::string(row.param.name); });
// clang-format on

TEST(ElidedLabel, PaintingDrawsWithoutTouchingTheToolTip) {
    ShownLabel shown;
    shown.give({&kLong, Width::Word});
    ASSERT_EQ(shown.label->toolTip(), kLong);
    shown.events.reset();

    (void)shown.label->grab();
    (void)shown.label->grab();

    EXPECT_GE(shown.events.paints, 2);
    EXPECT_EQ(shown.events.toolTipChanges, 0);
    EXPECT_EQ(shown.label->toolTip(), kLong);
}

TEST(ElidedLabel, ATextSetThroughQLabelIsCutBeforeItsToolTipShows) {
    ShownLabel shown;
    shown.give({&kShort, Width::Word});
    ASSERT_TRUE(shown.label->toolTip().isEmpty());

    // QLabel::setText is not virtual: the label does not see this text set.
    static_cast<QLabel*>(shown.label)->setText(kLong);
    QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), shown.label->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(shown.label, &hover);

    EXPECT_EQ(shown.label->toolTip(), kLong);
    ASSERT_EQ(shown.label->shownLines().size(), 1);
    EXPECT_NE(shown.label->shownLines().front(), kLong);
    QToolTip::hideText();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace revodivi::ui::testing
