#include "terminal/ui/views/connection_strip.h"

#include "core/detached_task.h"
#include "terminal/ui/controller/register_controller.h"
#include "terminal/ui/look/controls.h"
#include "terminal/ui/look/dot.h"
#include "terminal/ui/look/spinner.h"
#include "terminal/ui/look/style_sheet.h"
#include "terminal/ui/views/elided_label.h"
#include "terminal/ui/views/view_support.h"
#include "terminal/ui/views/wrapping_button.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>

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

    // The title shares its line with the button; the subtitle, the longest
    // text (status, register and version), runs on under the button, so
    // the usual texts fit whole at the default width.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(7);
    layout->setVerticalSpacing(0);

    m_indicator = new QStackedWidget(this);
    m_indicator->setFixedSize(14, 14);
    // The dot is smaller than the spinner it stands in for; it is centred
    // in the same square, level with the title.
    auto* dotSquare = new QWidget();
    auto* centred = new QHBoxLayout(dotSquare);
    centred->setContentsMargins(0, 0, 0, 0);
    m_dot = new look::Dot();
    centred->addWidget(m_dot, 0, Qt::AlignCenter);
    m_spinner = new look::Spinner(nullptr, 14);
    m_indicator->addWidget(dotSquare);
    m_indicator->addWidget(m_spinner);
    layout->addWidget(m_indicator, 0, 0, Qt::AlignVCenter);

    m_title = look::styled<ElidedLabel>(this, "stripTitle", "strip-title");
    m_subtitle = look::styled<ElidedLabel>(this, "stripSubtitle", "strip-subtitle");
    layout->addWidget(m_title, 0, 1, Qt::AlignVCenter);
    layout->addWidget(m_subtitle, 1, 1, 1, 2);
    layout->setColumnStretch(1, 1);

    m_action = look::button<WrappingButton>(this, "stripAction", "strip-action");
    layout->addWidget(m_action, 0, 2, Qt::AlignVCenter);
    connect(m_action, &QPushButton::clicked, this,
            [this] { core::launchDetached(m_controller.pairing().unpair()); });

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
    m_indicator->setCurrentIndex(status == ConnectionStatus::Checking ? 1 : 0);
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
