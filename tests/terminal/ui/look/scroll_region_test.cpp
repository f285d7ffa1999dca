#include "terminal/ui/look/scroll_region.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

namespace revodivi::ui::look {
namespace {

/// A region of 200 x 100 whose content is `height` tall.
struct ShownRegion {
    explicit ShownRegion(int height) {
        content = new QWidget;
        content->setMinimumHeight(height);
        region.setWidget(content);
        region.resize(200, 100);
        region.show();
        QApplication::processEvents();
    }

    ScrollRegion region;
    QWidget* content = nullptr;
};

TEST(ScrollRegionLayout, TallContentTakesTheWholeWidthAndStillScrolls) {
    ShownRegion shown(400);
    EXPECT_EQ(shown.content->width(), shown.region.width());
    QScrollBar* bar = shown.region.verticalScrollBar();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), 300);

    const QPointF centre(100, 50);
    QWheelEvent wheel(centre, shown.region.mapToGlobal(centre), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(shown.region.viewport(), &wheel);
    EXPECT_GT(bar->value(), 0);
}

TEST(ScrollRegionAccessibility, AChildAskedForOutOfRangeIsNone) {
    // A screen reader counts the children, then asks for each by index; the
    // count may be stale by then.
    ShownRegion shown(400);
    QAccessibleInterface* region = QAccessible::queryAccessibleInterface(&shown.region);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->role(), QAccessible::Client);
    const int counted = region->childCount();
    ASSERT_GT(counted, 0);
    for (int index = 0; index < counted; ++index)
        EXPECT_NE(region->child(index), nullptr) << index;
    EXPECT_EQ(region->child(counted), nullptr);
    EXPECT_EQ(region->child(counted + 5), nullptr);
    EXPECT_EQ(region->child(-1), nullptr);
}

TEST(ScrollRegionAccessibility, TheContentIsReachableThroughTheViewport) {
    ShownRegion shown(50);
    QAccessibleInterface* region = QAccessible::queryAccessibleInterface(&shown.region);
    ASSERT_NE(region, nullptr);
    QAccessibleInterface* viewport = QAccessible::queryAccessibleInterface(shown.region.viewport());
    ASSERT_GE(region->indexOfChild(viewport), 0);
    ASSERT_EQ(viewport->childCount(), 1);
    EXPECT_EQ(viewport->child(0)->object(), shown.content);
}

} // namespace
} // namespace revodivi::ui::look
