#include "host/window/qt_window_shell.h"
#include "host/window/terminal_window.h"
#include "host/window/window_commands.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QTest>

namespace revodivi::host {
namespace {

/// A real terminal window on the offscreen platform (one 800 x 600 screen).
class RealWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        area = QGuiApplication::primaryScreen()->availableGeometry();
    }

    TerminalWindow window;
    QtWindowShell shell{window};
    core::RevodiviState state;
    QRect area;
};

TEST_F(RealWindow, OpensFramelessOnTopAndTranslucent) {
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(window.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(window.size(), QSize(440, 680));
    EXPECT_EQ(window.minimumSize(), QSize(360, 480));
}

// The interface takes the placeholder's place; nothing of the placeholder
// stays behind (the sanitized test build also fails on its layout item).
TEST_F(RealWindow, ContentTakesThePlaceholdersPlace) {
    auto* content = new QWidget;
    window.setContent(content);
    ASSERT_EQ(window.layout()->count(), 1);
    EXPECT_EQ(window.layout()->itemAt(0)->widget(), content);
    EXPECT_EQ(content->parentWidget(), &window);
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("placeholder")), nullptr);
}

TEST_F(RealWindow, PlacedAtTheTopRightOfTheWorkArea) {
    placeWindowAtTopRight(shell);
    const int expectedX = std::clamp(area.right() + 1 - 440 - 18, area.x(),
                                     std::max(area.x(), area.right() + 1 - 440));
    const int expectedY = std::min(area.y() + 18, std::max(area.y(), area.bottom() + 1 - 680));
    EXPECT_EQ(window.pos(), QPoint(expectedX, expectedY));
}

TEST_F(RealWindow, CompactThenExpandedRestoresTheWindow) {
    window.move(area.x() + 100, area.y() + 40);
    ASSERT_TRUE(setWindowState(shell, state, QStringLiteral("compact")));
    EXPECT_EQ(window.size(), QSize(340, 92));
    EXPECT_EQ(window.pos(), QPoint(area.right() + 1 - 18 - 340, area.y() + 40));
    EXPECT_EQ(window.minimumSize(), QSize(28, 92));
    EXPECT_EQ(window.maximumSize(), QSize(340, 92)) << "a collapsed window is not resizable";
    EXPECT_TRUE(window.isVisible());

    ASSERT_TRUE(setWindowState(shell, state, QStringLiteral("hidden-left")));
    EXPECT_EQ(window.size(), QSize(28, 116));
    EXPECT_EQ(window.pos().x(), area.x());

    ASSERT_TRUE(setWindowState(shell, state, QStringLiteral("expanded")));
    EXPECT_EQ(window.size(), QSize(440, 680).boundedTo(QSize(std::max(360, area.width() - 36),
                                                             std::max(480, area.height() - 36))));
    EXPECT_EQ(window.pos(), QPoint(area.x() + 100, area.y() + 40));
    EXPECT_EQ(window.minimumSize(), QSize(360, 480));
    EXPECT_EQ(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

} // namespace
} // namespace revodivi::host
