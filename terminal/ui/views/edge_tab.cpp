#include "terminal/ui/views/edge_tab.h"

#include "core/detached_task.h"
#include "terminal/ui/controller/register_controller.h"
#include "terminal/ui/look/card.h"
#include "terminal/ui/look/icons.h"
#include "terminal/ui/look/plain_text.h"
#include "terminal/ui/look/style_sheet.h"
#include "terminal/ui/views/view_support.h"

#include <QPainter>

namespace revodivi::ui {

namespace {

constexpr int kDot = 7;
constexpr QSize kArrow{16, 16};

} // namespace

EdgeTab::EdgeTab(RegisterController& controller, QWidget* parent)
    : QAbstractButton(parent)
    , m_controller(controller) {
    setObjectName(QStringLiteral("edgeTab"));
    look::setStyleClass(this, "edge-tab");
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        core::launchDetached(m_controller.host().setWindowState(WindowState::Expanded));
    });
    retitle();
}

void EdgeTab::setUpdateReady(const QString& readyText) {
    m_readyText = readyText;
    retitle();
    update();
}

void EdgeTab::redraw(RegisterFields fields) {
    if (fields & RegisterField::locale)
        retitle();
    update();
}

void EdgeTab::retitle() {
    const QString expand = ui::text(m_controller.state().locale, TextKey::expand);
    const QString label =
        m_readyText.isEmpty() ? expand : expand + QStringLiteral(" · ") + m_readyText;
    setText(label);
    setAccessibleName(label);
    look::setPlainToolTip(this, m_readyText.isEmpty() ? expand : m_readyText);
}

QSize EdgeTab::sizeHint() const {
    return {28, 92};
}

void EdgeTab::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    look::paintCard(painter, rect(), look::kEdgeTabCard);

    // A column spread from top to bottom: connection dot, update dot, arrow.
    const int centreX = width() / 2;
    const Tone tone = m_controller.connectionTone();
    painter.setPen(Qt::NoPen);
    painter.setBrush(liveDotColor(tone));
    painter.drawEllipse(QRectF(centreX - kDot / 2.0, 14, kDot, kDot));
    if (!m_readyText.isEmpty()) {
        painter.setBrush(look::kBrand);
        painter.drawEllipse(QRectF(centreX - kDot / 2.0, 14 + kDot + 8, kDot, kDot));
    }
    const bool atRight = m_controller.state().windowState == WindowState::HiddenRight;
    const QPixmap arrow =
        look::iconPixmap(atRight ? look::IconName::ChevronLeft : look::IconName::ChevronRight,
                         look::kBrand, kArrow, devicePixelRatioF());
    painter.drawPixmap(QPoint(centreX - kArrow.width() / 2, height() - kArrow.height() - 14),
                       arrow);
}

} // namespace revodivi::ui
