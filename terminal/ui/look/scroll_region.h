#pragma once

#include <QScrollArea>

namespace revodivi::ui::look {

/// The register's scrolling region: borderless and transparent, resizing
/// its content to its width, scrolling vertically with no bar shown.
///
/// Assistive technology sees it through an interface of its own. Qt 6.4's
/// scroll area interface reads a child by index without checking it, and
/// its children change in number as the hidden vertical bar comes and goes
/// with the content's height; a screen reader that asks by an index it
/// counted a moment before then makes the terminal read freed memory.
class ScrollRegion : public QScrollArea {
    Q_OBJECT

public:
    explicit ScrollRegion(QWidget* parent = nullptr);

    /// Makes the accessibility layer describe scroll regions with checked
    /// children. The constructor calls it; only the first call does anything.
    static void installAccessibility();
};

} // namespace revodivi::ui::look
