#include "terminal/ui/look/card.h"

#include "terminal/ui/look/image_blur.h"
#include "terminal/ui/look/palette.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <cmath>

namespace revodivi::ui::look {

namespace {

// A soft shadow that falls a little below the card, faded out well inside
// the margin so the window's edge never cuts it visibly.
constexpr qreal kShadowSigma = 4.0;
constexpr qreal kShadowOffsetY = 2.0;
constexpr QColor kShadowColour{0x17, 0x15, 0x1a, 0x2c};

struct ShadowTile {
    QPixmap pixmap;
    /// Corner piece size in device pixels; the middle row and column are
    /// one pixel and get stretched.
    int corner = 0;
};

/// The shadow of a small card with the same corners, blurred once and
/// stretched along the edges for any card size (nine pieces).
ShadowTile shadowTile(qreal radius, qreal ratio) {
    const int extent = static_cast<int>(std::ceil(3 * kShadowSigma * ratio));
    const int corner = extent + static_cast<int>(std::ceil(radius * ratio));
    const QString key = QStringLiteral("revodivi-card-shadow-%1-%2")
                            .arg(qRound(radius * 100))
                            .arg(qRound(ratio * 100));
    ShadowTile tile{.corner = corner};
    if (QPixmapCache::find(key, &tile.pixmap))
        return tile;
    const int side = 2 * corner + 1;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kShadowColour);
        const QRectF shape(extent, extent, side - 2 * extent, side - 2 * extent);
        painter.drawRoundedRect(shape, radius * ratio, radius * ratio);
    }
    tile.pixmap = QPixmap::fromImage(blurredImage(image, kShadowSigma * ratio));
    QPixmapCache::insert(key, tile.pixmap);
    return tile;
}

void paintShadow(QPainter& painter, const QRectF& card, qreal radius) {
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const ShadowTile tile = shadowTile(radius, ratio);
    const qreal extent = (tile.corner / ratio) - std::ceil(radius * ratio) / ratio;
    const QRectF area =
        card.translated(0, kShadowOffsetY).adjusted(-extent, -extent, extent, extent);
    const qreal k = tile.corner / ratio;
    const int c = tile.corner;
    const qreal xs[] = {area.left(), area.left() + k, area.right() - k, area.right()};
    const qreal ys[] = {area.top(), area.top() + k, area.bottom() - k, area.bottom()};
    const int sxs[] = {0, c, c + 1, 2 * c + 1};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRectF target(QPointF(xs[column], ys[row]), QPointF(xs[column + 1], ys[row + 1]));
            const QRectF source(QPointF(sxs[column], sxs[row]),
                                QPointF(sxs[column + 1], sxs[row + 1]));
            if (target.isValid())
                painter.drawPixmap(target, tile.pixmap, source);
        }
    }
}

} // namespace

QMargins cardMargins(const CardStyle& style) {
    const int margin = style.shadow ? kCardShadowMargin : 0;
    return {margin, margin, margin, margin};
}

QRectF cardRect(const QRectF& outer, const CardStyle& style) {
    return outer.marginsRemoved(QMarginsF(cardMargins(style)));
}

void paintCard(QPainter& painter, const QRectF& outer, const CardStyle& style) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF card = cardRect(outer, style);
    if (style.shadow)
        paintShadow(painter, card, style.radius);
    QPainterPath shape;
    // Half a pixel in, so the 1 px border lands on whole pixels.
    shape.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), style.radius, style.radius);
    painter.fillPath(shape, kCardBackground);
    painter.setPen(QPen(kBorder, 1));
    painter.drawPath(shape);
    painter.restore();
}

CardFrame::CardFrame(QWidget* parent, CardStyle style)
    : QWidget(parent)
    , m_style(style) {
    setContentsMargins(cardMargins(m_style));
}

void CardFrame::setCardStyle(CardStyle style) {
    m_style = style;
    setContentsMargins(cardMargins(m_style));
    update();
}

void CardFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintCard(painter, QRectF(rect()), m_style);
}

} // namespace revodivi::ui::look
