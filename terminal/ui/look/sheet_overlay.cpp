#include "terminal/ui/look/sheet_overlay.h"

#include "terminal/ui/look/image_blur.h"
#include "terminal/ui/look/motion.h"
#include "terminal/ui/look/palette.h"
#include "terminal/ui/look/style_sheet.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace revodivi::ui::look {

namespace {

/// A rectangle with its own radius for the top and for the bottom corners.
QPainterPath roundedPath(const QRectF& rect, qreal top, qreal bottom) {
    top = std::min({top, rect.width() / 2, rect.height() / 2});
    bottom = std::min({bottom, rect.width() / 2, rect.height() / 2});
    QPainterPath path;
    path.moveTo(rect.left(), rect.top() + top);
    path.arcTo(QRectF(rect.topLeft(), QSizeF(2 * top, 2 * top)), 180, -90);
    path.lineTo(rect.right() - top, rect.top());
    path.arcTo(QRectF(QPointF(rect.right() - 2 * top, rect.top()), QSizeF(2 * top, 2 * top)), 90,
               -90);
    path.lineTo(rect.right(), rect.bottom() - bottom);
    path.arcTo(QRectF(QPointF(rect.right() - 2 * bottom, rect.bottom() - 2 * bottom),
                      QSizeF(2 * bottom, 2 * bottom)),
               0, -90);
    path.lineTo(rect.left() + bottom, rect.bottom());
    path.arcTo(
        QRectF(QPointF(rect.left(), rect.bottom() - 2 * bottom), QSizeF(2 * bottom, 2 * bottom)),
        270, -90);
    path.closeSubpath();
    return path;
}

/// The white sheet: rounded on top, and below following the card's corners.
class SheetSurface final : public QWidget {
public:
    explicit SheetSurface(QWidget* parent)
        : QWidget(parent) {
        setStyleClass(this, "sheet");
    }

    void setBottomRadius(qreal radius) {
        m_bottomRadius = radius;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(roundedPath(QRectF(rect()), SheetOverlay::kSheetRadius, m_bottomRadius),
                         kCardBackground);
    }

private:
    qreal m_bottomRadius = SheetOverlay::kSheetRadius;
};

} // namespace

SheetOverlay::SheetOverlay(QWidget* parent)
    : QWidget(parent)
    , m_sheet(new SheetSurface(this))
    , m_entry(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("sheet-overlay"));
    hide();
    auto* layout = new QVBoxLayout(m_sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    m_sheet->installEventFilter(this);
    parent->installEventFilter(this);
    m_entry->setStartValue(0.0);
    m_entry->setEndValue(1.0);
    m_entry->setEasingCurve(easeOut());
    connect(m_entry, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setEntryProgress(value.toReal()); });
    connect(m_entry, &QVariantAnimation::finished, this, &SheetOverlay::finishEntry);
    followParent();
}

void SheetOverlay::setContent(QWidget* content) {
    if (m_content == content)
        return;
    delete m_content;
    m_content = content;
    if (m_content)
        m_sheet->layout()->addWidget(m_content);
    placeSheet();
}

void SheetOverlay::setCardRadius(qreal radius) {
    m_cardRadius = radius;
    static_cast<SheetSurface*>(m_sheet)->setBottomRadius(radius);
    update();
}

void SheetOverlay::openSheet() {
    if (isSheetOpen())
        return;
    m_focusBefore = QApplication::focusWidget();
    followParent();
    m_backdrop = pictureBeneath();
    raise();
    show();
    const int duration = motionDuration(kEntryMs);
    if (duration > 0) {
        m_fade = new QGraphicsOpacityEffect(m_sheet);
        m_sheet->setGraphicsEffect(m_fade);
        setEntryProgress(0.0);
        m_entry->setDuration(duration);
        m_entry->start();
    } else {
        finishEntry();
    }
    const auto focusable = focusableInSheet();
    if (!focusable.isEmpty())
        focusable.first()->setFocus(Qt::OtherFocusReason);
    else
        m_sheet->setFocus(Qt::OtherFocusReason);
}

void SheetOverlay::closeSheet() {
    if (!isSheetOpen())
        return;
    m_entry->stop();
    finishEntry();
    hide();
    m_backdrop = QPixmap();
    if (m_focusBefore)
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    m_focusBefore = nullptr;
}

bool SheetOverlay::isEntering() const {
    return m_entry->state() == QAbstractAnimation::Running;
}

void SheetOverlay::refreshBackdrop() {
    if (!isSheetOpen())
        return;
    m_backdrop = pictureBeneath();
    update();
}

bool SheetOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent()) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::ContentsRectChange) {
            followParent();
            // The card's children are laid out after this event; take the
            // picture once they have settled.
            if (isSheetOpen())
                QMetaObject::invokeMethod(this, &SheetOverlay::refreshBackdrop,
                                          Qt::QueuedConnection);
        }
    } else if (watched == m_sheet && event->type() == QEvent::LayoutRequest) {
        placeSheet();
    }
    return QWidget::eventFilter(watched, event);
}

void SheetOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), m_cardRadius, m_cardRadius);
    painter.setClipPath(card);
    if (!m_backdrop.isNull())
        painter.drawPixmap(0, 0, m_backdrop);
    painter.fillRect(rect(), kBackdrop);
}

void SheetOverlay::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (!m_sheet->geometry().contains(event->position().toPoint()))
        emit dismissRequested();
}

void SheetOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        emit dismissRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SheetOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeSheet();
}

// While the sheet is open the keyboard stays in it, as the pointer does.
bool SheetOverlay::focusNextPrevChild(bool next) {
    const auto focusable = focusableInSheet();
    if (focusable.isEmpty())
        return true;
    qsizetype index = focusable.indexOf(QApplication::focusWidget());
    if (index < 0)
        index = next ? -1 : 0;
    const qsizetype count = focusable.size();
    index = (index + (next ? 1 : count - 1)) % count;
    focusable[index]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void SheetOverlay::followParent() {
    const auto* card = parentWidget();
    setGeometry(card->contentsRect());
}

void SheetOverlay::placeSheet() {
    const int available = std::max(0, height() - kTopGap);
    // Layouts ask a wrapping label for its height at the column's width even
    // when the label is narrower (a paragraph's maximum width), which comes
    // out short; the size hint is measured at the narrower width.
    int wanted = m_sheet->sizeHint().height();
    if (m_sheet->hasHeightForWidth())
        wanted = std::max(wanted, m_sheet->heightForWidth(width()));
    const int sheetHeight =
        std::clamp(wanted, std::min(available, m_sheet->minimumSizeHint().height()), available);
    const int rise = static_cast<int>(std::lround(kEntryRise * (1.0 - m_entryProgress)));
    m_sheet->setGeometry(0, height() - sheetHeight + rise, width(), sheetHeight);
}

void SheetOverlay::setEntryProgress(qreal progress) {
    m_entryProgress = progress;
    if (m_fade)
        m_fade->setOpacity(kEntryOpacity + (1.0 - kEntryOpacity) * progress);
    placeSheet();
}

void SheetOverlay::finishEntry() {
    setEntryProgress(1.0);
    // An opacity effect draws the whole sheet off screen on every paint;
    // it is only worth that while the sheet fades in.
    if (m_fade) {
        m_sheet->setGraphicsEffect(nullptr);
        m_fade = nullptr;
    }
}

QPixmap SheetOverlay::pictureBeneath() const {
    auto* card = parentWidget();
    const qreal ratio = devicePixelRatioF();
    QPixmap picture(size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        const QPoint origin = pos();
        // The card's own painting, then every child but this overlay.
        card->render(&painter, -origin, QRegion(), QWidget::RenderFlags());
        for (QObject* child : card->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (!widget || widget == this || widget->isWindow() || !widget->isVisible())
                continue;
            widget->render(&painter, widget->pos() - origin, QRegion(), QWidget::DrawChildren);
        }
    }
    QPixmap blurred = QPixmap::fromImage(blurredImage(picture.toImage(), kBackdropBlur * ratio));
    blurred.setDevicePixelRatio(ratio);
    return blurred;
}

/// The sheet's controls in the window's tab order.
QList<QWidget*> SheetOverlay::focusableInSheet() const {
    QList<QWidget*> focusable;
    for (QWidget* widget = m_sheet->nextInFocusChain(); widget != m_sheet;
         widget = widget->nextInFocusChain()) {
        if (m_sheet->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) &&
            widget->isVisibleTo(m_sheet) && widget->isEnabled())
            focusable.append(widget);
    }
    return focusable;
}

} // namespace revodivi::ui::look
