#pragma once

#include <QScrollArea>

namespace revodivi::ui::look {

/// The register's scrolling region: borderless and transparent, resizing
/// its content to its whole width, scrolling vertically with no bar shown.
///
/// Assistive technology sees it through an interface of its own: Qt 6.4's
/// scroll area interface reads a child by index without checking it, so a
/// screen reader asking by an index it counted a moment before, while a
/// scroll bar came or went, made the terminal read freed memory.
class ScrollRegion : public QScrollArea {
    Q_OBJECT

public:
    explicit ScrollRegion(QWidget* parent = nullptr);

    /// Makes the accessibility layer describe scroll regions with checked
    /// children. The constructor calls it; only the first call does anything.
    static void installAccessibility();
};

} // namespace revodivi::ui::look
