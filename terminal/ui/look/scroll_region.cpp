#include "terminal/ui/look/scroll_region.h"

#include "terminal/ui/look/accessible_factory.h"
#include "terminal/ui/look/style_sheet.h"

#include <QAccessibleWidget>

namespace revodivi::ui::look {

namespace {

/// A scroll area as a plain container. Its children are every child
/// widget, shown or not, so their number does not move with the bar; a
/// child asked for out of range is none.
class ScrollRegionAccessible final : public QAccessibleWidget {
public:
    explicit ScrollRegionAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Client) {}
};

} // namespace

ScrollRegion::ScrollRegion(QWidget* parent)
    : QScrollArea(parent) {
    installAccessibility();
    setStyleClass(this, "scroll-region");
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // Both bars stay hidden and take no room; the wheel, the keyboard and
    // ensureWidgetVisible still scroll through the hidden vertical one.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void ScrollRegion::installAccessibility() {
    installAccessibleFactory<ScrollRegion, ScrollRegionAccessible>();
}

} // namespace revodivi::ui::look
