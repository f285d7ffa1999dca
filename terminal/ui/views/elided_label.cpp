#include "terminal/ui/views/elided_label.h"

#include "terminal/ui/look/plain_text.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace revodivi::ui {

namespace {

/// Wrapped lines' distance, in font sizes.
constexpr double kClosePitch = 1.45;

} // namespace

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent) {
    // The lines are painted as written; the format still decides the
    // height QLabel asks for and what assistive technology reads.
    look::makePlain(this);
}

void ElidedLabel::setText(const QString& text) {
    look::setPlainText(this, text);
    recut();
}

void ElidedLabel::setLineLimit(int lines) {
    m_lineLimit = std::max(1, lines);
    recut();
    updateGeometry();
    update();
}

bool ElidedLabel::event(QEvent* event) {
    // About to show the tooltip: a text that QLabel::setText put in unseen
    // is cut first, so the tooltip shown matches the lines drawn.
    if (event->type() == QEvent::ToolTip && m_cutText != text())
        recut();
    const bool handled = QLabel::event(event);
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
    case QEvent::LayoutDirectionChange:
        recut();
        break;
    default:
        break;
    }
    return handled;
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    recut();
}

void ElidedLabel::recut() {
    const int width = contentsRect().width();
    m_lines = linesFor(width);
    m_cutText = text();
    m_cutWidth = width;
    const bool whole = m_lines.join(u' ') == m_cutText.simplified();
    const QString tip = whole ? QString() : look::plainToolTip(m_cutText);
    // Setting a tooltip sends an event even when it is the same one.
    if (tip != toolTip())
        setToolTip(tip);
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, m_lineLimit == 1 ? QLabel::minimumSizeHint().height() : limitHeight()};
}

int ElidedLabel::fullWidth() const {
    // Rounded up: eliding measures the fractional width, and a pixel short cuts.
    return static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) +
           contentsMargins().left() + contentsMargins().right();
}

QSize ElidedLabel::sizeHint() const {
    // The whole text when there is room; the layout may give less.
    const int width = std::min(fullWidth(), maximumWidth());
    return {width, m_lineLimit == 1 ? QLabel::sizeHint().height() : limitHeight()};
}

int ElidedLabel::limitHeight() const {
    return m_lineLimit * linePitch() + contentsMargins().top() + contentsMargins().bottom();
}

int ElidedLabel::linePitch() const {
    // A face whose line box makes room for marks stacked above and below
    // (a system font standing in for a bundled one) would push two lines
    // out of the bar; wrapped lines never sit further apart than this.
    const QFontInfo shown(font());
    const auto close = static_cast<int>(std::ceil(shown.pixelSize() * kClosePitch));
    return std::min(fontMetrics().lineSpacing(), close);
}

QStringList ElidedLabel::linesFor(int width) const {
    const QFontMetrics metrics = fontMetrics();
    const QString whole = text();
    if (m_lineLimit == 1)
        return {metrics.elidedText(whole, Qt::ElideRight, width)};
    QTextLayout layout(whole, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    option.setTextDirection(layoutDirection());
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() + 1 == m_lineLimit) {
            // The last line allowed takes the rest of the text, cut.
            lines << metrics.elidedText(whole.mid(line.textStart()).trimmed(), Qt::ElideRight,
                                        width);
            break;
        }
        lines << whole.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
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
    // A text that QLabel::setText put in unseen is cut here for this frame
    // only; its tooltip follows before it is shown.
    const bool current = m_cutText == text() && m_cutWidth == area.width();
    const QStringList lines = current ? m_lines : linesFor(area.width());
    const Qt::Alignment placed = QStyle::visualAlignment(layoutDirection(), alignment());
    if (lines.size() == 1) {
        style()->drawItemText(&painter, area, static_cast<int>(placed), palette(), isEnabled(),
                              lines.front(), foregroundRole());
        return;
    }
    // Several lines: a block placed by the vertical alignment, each line by
    // the horizontal one.
    const int lineHeight = linePitch();
    const int block = static_cast<int>(lines.size()) * lineHeight;
    int top = area.top() + (area.height() - block) / 2;
    if (alignment() & Qt::AlignTop)
        top = area.top();
    else if (alignment() & Qt::AlignBottom)
        top = area.bottom() + 1 - block;
    const auto horizontal =
        static_cast<int>((placed & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
    for (const QString& line : lines) {
        style()->drawItemText(&painter, QRect(area.left(), top, area.width(), lineHeight),
                              horizontal, palette(), isEnabled(), line, foregroundRole());
        top += lineHeight;
    }
}

} // namespace revodivi::ui
