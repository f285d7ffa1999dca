#include "terminal/ui/look/icons.h"

#include "terminal/ui/look/look_resources.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <cmath>
#include <map>
#include <memory>

namespace revodivi::ui::look {

namespace {

/// A disabled icon keeps its colour, faded to this share of its opacity.
constexpr qreal kDisabledOpacity = 0.4;

const char* iconFile(IconName name) {
    switch (name) {
    case IconName::Grip:
        return "grip-horizontal";
    case IconName::Languages:
        return "languages";
    case IconName::Refresh:
        return "refresh-cw";
    case IconName::ChevronLeft:
        return "chevron-left";
    case IconName::ChevronRight:
        return "chevron-right";
    case IconName::ChevronUp:
        return "chevron-up";
    case IconName::ChevronDown:
        return "chevron-down";
    case IconName::ChevronsLeft:
        return "chevrons-left";
    case IconName::ChevronsRight:
        return "chevrons-right";
    case IconName::Expand:
        return "maximize-2";
    case IconName::Compact:
        return "minimize-2";
    case IconName::Laptop:
        return "laptop";
    case IconName::BadgeCheck:
        return "badge-check";
    case IconName::CircleHelp:
        return "circle-help";
    case IconName::CircleAlert:
        return "circle-alert";
    case IconName::Close:
        return "x";
    case IconName::Plus:
        return "plus";
    case IconName::Minus:
        return "minus";
    case IconName::Trash:
        return "trash-2";
    case IconName::Check:
        return "check";
    case IconName::ScanBarcode:
        return "scan-barcode";
    case IconName::User:
        return "user";
    case IconName::Search:
        return "search";
    case IconName::History:
        return "history";
    case IconName::RotateCcw:
        return "rotate-ccw";
    case IconName::Offer:
        return "ticket-percent";
    case IconName::Tag:
        break;
    }
    return "tag";
}

/// Parsed once, kept for the life of the process (the interface thread
/// is the only one that draws).
QSvgRenderer& renderer(const QString& resource) {
    static std::map<QString, std::unique_ptr<QSvgRenderer>> renderers;
    auto& slot = renderers[resource];
    if (!slot) {
        ensureLookResources();
        slot = std::make_unique<QSvgRenderer>(lookResourcePath(resource));
    }
    return *slot;
}

QSvgRenderer& iconRenderer(IconName name) {
    return renderer(QStringLiteral("icons/%1.svg").arg(QLatin1String(iconFile(name))));
}

QSvgRenderer& logoRenderer() {
    return renderer(QStringLiteral("velto-logo-black.svg"));
}

QSize physicalSize(QSize size, qreal devicePixelRatio) {
    return {std::max(1, static_cast<int>(std::lround(size.width() * devicePixelRatio))),
            std::max(1, static_cast<int>(std::lround(size.height() * devicePixelRatio)))};
}

QImage transparentImage(QSize physical, qreal devicePixelRatio) {
    QImage image(physical, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

QPixmap renderIcon(IconName name, QColor tint, QSize physical) {
    QImage image = transparentImage(physical, 1.0);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    iconRenderer(name).render(&painter, QRectF(QPointF(0, 0), QSizeF(physical)));
    // The set draws in one colour; keep its coverage and take the tint.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), tint);
    painter.end();
    return QPixmap::fromImage(std::move(image));
}

/// Device-pixel rendering, cached: buttons ask for the same few sizes
/// on every repaint.
QPixmap cachedIcon(IconName name, QColor tint, QSize physical) {
    const QString key = QStringLiteral("revodivi-icon-%1-%2-%3x%4")
                            .arg(static_cast<int>(name))
                            .arg(tint.rgba(), 8, 16, QLatin1Char('0'))
                            .arg(physical.width())
                            .arg(physical.height());
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = renderIcon(name, tint, physical);
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

class TintedIconEngine final : public QIconEngine {
public:
    TintedIconEngine(IconName name, QColor tint)
        : m_name(name)
        , m_tint(tint) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pixmap = cachedIcon(m_name, tintFor(mode), physicalSize(rect.size(), ratio));
        pixmap.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, pixmap);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        return cachedIcon(m_name, tintFor(mode), size);
    }

    // QIcon hands over the size already multiplied by the scale and sets
    // the pixel ratio on the result itself.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal) override {
        return cachedIcon(m_name, tintFor(mode), size);
    }

    QIconEngine* clone() const override { return new TintedIconEngine(m_name, m_tint); }

    QString key() const override { return QStringLiteral("revodivi-tinted"); }

private:
    QColor tintFor(QIcon::Mode mode) const {
        if (mode != QIcon::Disabled)
            return m_tint;
        QColor faded = m_tint;
        faded.setAlphaF(static_cast<float>(m_tint.alphaF() * kDisabledOpacity));
        return faded;
    }

    IconName m_name;
    QColor m_tint;
};

} // namespace

QIcon icon(IconName name, QColor tint) {
    return QIcon(new TintedIconEngine(name, tint));
}

QPixmap iconPixmap(IconName name, QColor tint, QSize size, qreal devicePixelRatio) {
    QPixmap pixmap = cachedIcon(name, tint, physicalSize(size, devicePixelRatio));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

qreal logoAspectRatio() {
    const QSizeF size = logoRenderer().viewBoxF().size();
    return size.height() > 0 ? size.width() / size.height() : 1.0;
}

QPixmap logoPixmap(QSize size, qreal devicePixelRatio) {
    QImage image = transparentImage(physicalSize(size, devicePixelRatio), devicePixelRatio);
    const QSizeF drawn = QSizeF(logoAspectRatio(), 1.0).scaled(QSizeF(size), Qt::KeepAspectRatio);
    const QPointF origin((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    logoRenderer().render(&painter, QRectF(origin, drawn));
    painter.end();
    return QPixmap::fromImage(std::move(image));
}

QPixmap logoCropPixmap(QSize box, int shiftUp, qreal devicePixelRatio) {
    QImage image = transparentImage(physicalSize(box, devicePixelRatio), devicePixelRatio);
    const QSizeF drawn(box.width(), box.width() / logoAspectRatio());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    logoRenderer().render(&painter, QRectF(QPointF(0, -shiftUp), drawn));
    painter.end();
    return QPixmap::fromImage(std::move(image));
}

} // namespace revodivi::ui::look
