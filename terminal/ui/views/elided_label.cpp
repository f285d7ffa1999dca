#include "terminal/ui/views/elided_label.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace revodivi::ui {

QSize ElidedLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::sizeHint() const {
    // The whole text when there is room; the layout may give less. Rounded
    // up: eliding measures the fractional width, and a pixel short cuts.
    const int full = static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) +
                     contentsMargins().left() + contentsMargins().right();
    return {std::min(full, maximumWidth()), QLabel::sizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The painter starts in the application's direction; a label set to
    // its own (a phone number in Arabic) reads in that one.
    painter.setLayoutDirection(layoutDirection());
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    setToolTip(shown == text() ? QString() : text());
    const Qt::Alignment placed = QStyle::visualAlignment(layoutDirection(), alignment());
    style()->drawItemText(&painter, area, static_cast<int>(placed), palette(), isEnabled(), shown,
                          foregroundRole());
}

} // namespace revodivi::ui
