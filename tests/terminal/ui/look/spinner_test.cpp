#include "terminal/ui/look/dot.h"
#include "terminal/ui/look/motion.h"
#include "terminal/ui/look/spinner.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace revodivi::ui::look {
namespace {

class SpinnerTest : public ::testing::Test {
protected:
    void TearDown() override { overrideReducedMotion(std::nullopt); }
};

TEST_F(SpinnerTest, TurnsOnlyWhileVisibleAndOncePerTurnTime) {
    overrideReducedMotion(false);
    QWidget window;
    auto* spinner = new Spinner(&window);
    (new QVBoxLayout(&window))->addWidget(spinner);
    EXPECT_FALSE(spinner->isAnimating());

    window.show();
    EXPECT_TRUE(spinner->isAnimating());
    const auto* turn = spinner->findChild<QVariantAnimation*>();
    ASSERT_NE(turn, nullptr);
    EXPECT_EQ(turn->duration(), 800);
    EXPECT_EQ(turn->loopCount(), -1);

    // Hiding the spinner, and hiding the window it is in, both stop it.
    spinner->hide();
    EXPECT_FALSE(spinner->isAnimating());
    spinner->show();
    EXPECT_TRUE(spinner->isAnimating());
    window.hide();
    EXPECT_FALSE(spinner->isAnimating());
}

TEST_F(SpinnerTest, RepaintsAsItTurns) {
    overrideReducedMotion(false);
    Spinner spinner;
    spinner.show();
    const QImage first = spinner.grab().toImage();
    EXPECT_TRUE(QTest::qWaitFor([&] { return spinner.grab().toImage() != first; }, 1000));
}

TEST_F(SpinnerTest, StandsStillUnderReducedMotion) {
    overrideReducedMotion(true);
    Spinner spinner;
    spinner.show();
    EXPECT_FALSE(spinner.isAnimating());
}

TEST_F(SpinnerTest, IsABusyIndicatorToAssistiveTechnology) {
    Spinner spinner;
    spinner.setAccessibleName(QStringLiteral("Pairing…"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&spinner);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::ProgressBar);
    EXPECT_TRUE(accessible->state().busy);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Pairing…"));
}

/// The widget's own painting on a transparent ground.
QImage paintingOf(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

TEST(DotTest, IsASevenPixelDiscInItsColour) {
    Dot dot(QColor(0x25, 0xa5, 0x5f));
    EXPECT_EQ(dot.size(), QSize(7, 7));
    EXPECT_EQ(paintingOf(dot).pixelColor(3, 3), QColor(0x25, 0xa5, 0x5f));
    dot.setColor(QColor(0xd5, 0x28, 0x50));
    EXPECT_EQ(paintingOf(dot).pixelColor(3, 3), QColor(0xd5, 0x28, 0x50));
    // Round: the corners stay (nearly) empty.
    EXPECT_LT(paintingOf(dot).pixelColor(0, 0).alpha(), 100);
}

} // namespace
} // namespace revodivi::ui::look
