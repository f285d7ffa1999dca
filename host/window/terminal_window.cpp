#include "host/window/terminal_window.h"

#include "host/startup/app_settings.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace revodivi::host {

namespace {

constexpr int kCardRadius = 18;
const QColor kCardBorder(0xec, 0xe8, 0xec);

} // namespace

TerminalWindow::TerminalWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QString::fromLatin1(kProductName));
    setAttribute(Qt::WA_TranslucentBackground);
    resize(440, 680);
    setMinimumSize(360, 480);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kCardRadius / 2, kCardRadius / 2, kCardRadius / 2, kCardRadius / 2);
    auto* placeholder = new QLabel(QString::fromLatin1(kProductName), this);
    placeholder->setObjectName(QStringLiteral("placeholder"));
    placeholder->setAlignment(Qt::AlignCenter);
    layout->addWidget(placeholder);
    m_content = placeholder;
}

void TerminalWindow::setContent(QWidget* content) {
    auto* layout = this->layout();
    // The layout hands back the placeholder's item, which is ours to delete.
    delete layout->replaceWidget(m_content, content);
    delete m_content;
    m_content = content;
    // The interface draws its own card for each layout (a compact bar and an
    // edge tab have other corners), on the window's transparent ground.
    layout->setContentsMargins(0, 0, 0, 0);
    m_paintsCard = false;
    update();
}

void TerminalWindow::paintEvent(QPaintEvent*) {
    if (!m_paintsCard)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // Half a pixel in, so the 1 px border lands on whole pixels.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
    painter.fillPath(card, Qt::white);
    painter.setPen(QPen(kCardBorder, 1));
    painter.drawPath(card);
}

} // namespace revodivi::host
