#include "terminal/ui/views/connection_strip.h"

#include "terminal/ui/controller/register_controller.h"
#include "terminal/ui/look/dot.h"
#include "terminal/ui/look/spinner.h"
#include "terminal/ui/look/style_sheet.h"
#include "terminal/ui/views/elided_label.h"
#include "terminal/ui/views/view_support.h"
#include "terminal/ui/views/wrapping_button.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace revodivi::ui {

namespace {

/// The fields the strip's texts, tone and button depend on.
constexpr RegisterFields kStripFields =
    RegisterFields(RegisterField::locale) | RegisterField::credentials | RegisterField::demoMode |
    RegisterField::online | RegisterField::verification | RegisterField::merchantName |
    RegisterField::appVersion | RegisterField::offerCode | RegisterField::actionLock;

} // namespace

ConnectionStrip::ConnectionStrip(RegisterController& controller, QWidget* parent)
    : QFrame(parent)
    , m_controller(controller) {
    setObjectName(QStringLiteral("connectionStrip"));
    look::setStyleClass(this, "strip");
    setMinimumHeight(43);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 8, 6);
    layout->setSpacing(9);

    m_indicator = new QStackedWidget(this);
    m_indicator->setFixedSize(16, 16);
    m_dot = new look::Dot();
    m_spinner = new look::Spinner(nullptr, 14);
    m_indicator->addWidget(m_dot);
    m_indicator->addWidget(m_spinner);
    layout->addWidget(m_indicator, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(0);
    m_title = new ElidedLabel(this);
    m_title->setObjectName(QStringLiteral("stripTitle"));
    look::setStyleClass(m_title, "strip-title");
    m_subtitle = new ElidedLabel(this);
    m_subtitle->setObjectName(QStringLiteral("stripSubtitle"));
    look::setStyleClass(m_subtitle, "strip-subtitle");
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    layout->addLayout(texts, 1);

    m_action = new WrappingButton(this);
    m_action->setObjectName(QStringLiteral("stripAction"));
    look::setStyleClass(m_action, "strip-action");
    m_action->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_action, 0, Qt::AlignVCenter);
    connect(m_action, &QPushButton::clicked, this,
            [this] { QCoro::Task<> unpaired = m_controller.unpairRevodivi(); });

    redraw(kStripFields);
}

void ConnectionStrip::redraw(RegisterFields fields) {
    if (!(fields & kStripFields))
        return;
    const ConnectionStatus status = m_controller.connectionStatus();
    const Tone tone = connectionTone(status);
    const ConnectionTexts texts = m_controller.connectionTexts();

    look::setStyleTone(this, lookTone(tone));
    m_dot->setColor(liveDotColor(tone));
    m_indicator->setCurrentWidget(status == ConnectionStatus::Checking
                                      ? static_cast<QWidget*>(m_spinner)
                                      : static_cast<QWidget*>(m_dot));
    setLabelText(m_title, texts.title);
    setLabelText(m_subtitle, texts.subtitle);
    m_action->setLabel(texts.action);
    m_action->setEnabled(m_controller.canUnpair());

    const QString spoken = texts.title + QStringLiteral(". ") + texts.subtitle;
    setAccessibleName(spoken);
    if (spoken != m_announced) {
        m_announced = spoken;
        announce(this, /*alert=*/false);
    }
}

} // namespace revodivi::ui
