#include "terminal/ui/views/message_line.h"

#include "terminal/ui/controller/register_controller.h"
#include "terminal/ui/look/controls.h"
#include "terminal/ui/look/icons.h"
#include "terminal/ui/look/plain_text.h"
#include "terminal/ui/look/style_sheet.h"
#include "terminal/ui/views/view_support.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace revodivi::ui {

namespace {

constexpr QSize kIconSize{16, 16};

} // namespace

MessageLine::MessageLine(RegisterController& controller, QWidget* parent)
    : QFrame(parent)
    , m_controller(controller) {
    setObjectName(QStringLiteral("messageLine"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 7, 6, 7);
    layout->setSpacing(8);
    m_icon = look::plainLabel(this);
    m_icon->setFixedSize(kIconSize);
    layout->addWidget(m_icon, 0, Qt::AlignTop);
    m_text = look::plainLabel(this, "messageText", nullptr, look::Wrap::Words);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_text, 1);
    m_close = look::button<QToolButton>(this, "messageClose", "close-button");
    layout->addWidget(m_close, 0, Qt::AlignTop);
    connect(m_close, &QToolButton::clicked, this, [this] { m_controller.clearMessage(); });
    hide();
    redraw(RegisterFields(RegisterField::message) | RegisterField::locale);
}

void MessageLine::redraw(RegisterFields fields) {
    if (fields & RegisterField::locale) {
        setButtonTitle(m_close, text(m_controller.state().locale, TextKey::close));
    }
    // The error style compares with the current locale's texts, so a switch
    // can change it too.
    if (!(fields & (RegisterFields(RegisterField::message) | RegisterField::locale)))
        return;
    const std::optional<QString>& message = m_controller.state().message;
    if (!message) {
        hide();
        return;
    }
    const bool error = m_controller.messageIsError();
    look::setStyleClass(this, error ? "message-error" : "message-status");
    const QColor tint = error ? look::kErrorText : look::kConnectedText;
    m_icon->setPixmap(
        look::iconPixmap(error ? look::IconName::CircleHelp : look::IconName::BadgeCheck, tint,
                         kIconSize, devicePixelRatioF()));
    m_close->setIcon(look::icon(look::IconName::Close, tint));
    const bool changed = m_text->text() != *message || isHidden();
    setLabelText(m_text, *message);
    setAccessibleName(*message);
    show();
    if (changed && (fields & RegisterField::message))
        announce(this, error);
}

} // namespace revodivi::ui
