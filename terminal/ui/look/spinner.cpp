#include "terminal/ui/look/spinner.h"

#include "terminal/ui/look/accessible_factory.h"
#include "terminal/ui/look/motion.h"
#include "terminal/ui/look/palette.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

namespace revodivi::ui::look {

namespace {

/// An indeterminate progress bar: the role screen readers announce as
/// "busy", with no value to read.
class SpinnerAccessible final : public QAccessibleWidget {
public:
    explicit SpinnerAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::ProgressBar) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.busy = true;
        return state;
    }
};

} // namespace

Spinner::Spinner(QWidget* parent, int diameter)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_color(kBrand)
    , m_turn(new QVariantAnimation(this)) {
    installAccessibility();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_turn->setStartValue(0.0);
    m_turn->setEndValue(360.0);
    m_turn->setDuration(kTurnMs);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_angle = value.toReal();
        update();
    });
}

void Spinner::installAccessibility() {
    installAccessibleFactory<Spinner, SpinnerAccessible>();
}

void Spinner::setColor(QColor color) {
    m_color = color;
    update();
}

bool Spinner::isAnimating() const {
    return m_turn->state() == QAbstractAnimation::Running;
}

QSize Spinner::sizeHint() const {
    return {m_diameter, m_diameter};
}

void Spinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!reducedMotion())
        m_turn->start();
}

void Spinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_turn->stop();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal pen = std::max<qreal>(2.0, m_diameter / 8.0);
    const qreal side = std::min(width(), height()) - pen;
    const QRectF ring(QPointF((width() - side) / 2, (height() - side) / 2), QSizeF(side, side));
    QColor track = m_color;
    track.setAlphaF(0.18F);
    painter.setPen(QPen(track, pen));
    painter.drawEllipse(ring);
    painter.setPen(QPen(m_color, pen, Qt::SolidLine, Qt::RoundCap));
    // Qt's angles run counter-clockwise in sixteenths of a degree.
    constexpr int kSixteenths = 16;
    constexpr int kArcDegrees = 90;
    painter.drawArc(ring, static_cast<int>((90 - m_angle) * kSixteenths),
                    -kArcDegrees * kSixteenths);
}

} // namespace revodivi::ui::look
