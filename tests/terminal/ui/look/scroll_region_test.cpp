#include "terminal/ui/look/scroll_region.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QVBoxLayout>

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

    void setContentHeight(int height) {
        content->setMinimumHeight(height);
        QApplication::processEvents();
    }

    ScrollRegion region;
    QWidget* content = nullptr;
};

TEST(ScrollRegionAccessibility, ChildrenKeepTheirNumberAsTheHiddenBarComesAndGoes) {
    ShownRegion shown(50);
    QAccessibleInterface* region = QAccessible::queryAccessibleInterface(&shown.region);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->role(), QAccessible::Client);
    EXPECT_FALSE(shown.region.verticalScrollBar()->isVisible());
    const int counted = region->childCount();

    shown.setContentHeight(400);
    ASSERT_TRUE(shown.region.verticalScrollBar()->isVisible());
    EXPECT_EQ(region->childCount(), counted);

    shown.setContentHeight(50);
    ASSERT_FALSE(shown.region.verticalScrollBar()->isVisible());
    EXPECT_EQ(region->childCount(), counted);
}

TEST(ScrollRegionAccessibility, AChildAskedForOutOfRangeIsNone) {
    // A screen reader counts the children, then asks for each by index; the
    // count may be stale by then.
    ShownRegion shown(400);
    QAccessibleInterface* region = QAccessible::queryAccessibleInterface(&shown.region);
    ASSERT_NE(region, nullptr);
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
    QAccessibleInterface* viewport = region->child(
        region->indexOfChild(QAccessible::queryAccessibleInterface(shown.region.viewport())));
    ASSERT_NE(viewport, nullptr);
    ASSERT_EQ(viewport->childCount(), 1);
    EXPECT_EQ(viewport->child(0)->object(), shown.content);
}

} // namespace
} // namespace revodivi::ui::look
