#include "terminal/ui/look/dot.h"

#include <QPainter>

namespace revodivi::ui::look {

Dot::Dot(QColor color, QWidget* parent, int diameter)
    : QWidget(parent)
    , m_color(color)
    , m_diameter(diameter) {
    setFixedSize(m_diameter, m_diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Dot::setColor(QColor color) {
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize Dot::sizeHint() const {
    return {m_diameter, m_diameter};
}

void Dot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(QRectF(rect()));
}

} // namespace revodivi::ui::look
