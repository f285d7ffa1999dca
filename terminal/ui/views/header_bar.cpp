#include "terminal/ui/views/header_bar.h"

#include "core/detached_task.h"
#include "terminal/ui/controller/register_controller.h"
#include "terminal/ui/look/icons.h"
#include "terminal/ui/look/plain_text.h"
#include "terminal/ui/look/style_sheet.h"
#include "terminal/ui/views/view_support.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

namespace revodivi::ui {

namespace {

constexpr QSize kLogoBox{82, 19};
constexpr int kLogoShiftUp = 1;
constexpr QSize kIconSize{16, 16};

} // namespace

HeaderBar::HeaderBar(RegisterController& controller, Buttons buttons, QWidget* parent)
    : QFrame(parent)
    , m_controller(controller) {
    setObjectName(QStringLiteral("header"));
    look::setStyleClass(this, "header");
    setCursor(Qt::OpenHandCursor);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 8, 0);
    layout->setSpacing(4);

    m_logo = look::plainLabel(this, "logo");
    m_logo->setPixmap(look::logoCropPixmap(kLogoBox, kLogoShiftUp, devicePixelRatioF()));
    m_logo->setFixedSize(kLogoBox);
    m_logo->setAccessibleName(QStringLiteral("VELTO"));
    // The logo takes no pointer input: a press on it reaches the header.
    m_logo->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(m_logo);

    layout->addStretch(1);
    QLabel* grip = look::plainLabel(this, "grip");
    grip->setPixmap(
        look::iconPixmap(look::IconName::Grip, look::kMutedText, kIconSize, devicePixelRatioF()));
    grip->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(grip);
    layout->addStretch(1);

    m_update = addButton("updateCheck");
    m_update->setIcon(look::icon(look::IconName::Refresh, look::kBrand));
    m_update->hide();
    connect(m_update, &QToolButton::clicked, this, [this] {
        if (m_updateCheck)
            m_updateCheck();
    });
    m_language = addButton("language");
    m_language->setIcon(look::icon(look::IconName::Languages, look::kBrand));
    connect(m_language, &QToolButton::clicked, this, [this] { m_controller.toggleLocale(); });

    if (buttons == Buttons::ExpandedSet) {
        m_compact = addButton("compact");
        m_compact->setIcon(look::icon(look::IconName::Compact, look::kBrand));
        connect(m_compact, &QToolButton::clicked, this, [this] {
            core::launchDetached(m_controller.host().setWindowState(WindowState::Compact));
        });
        m_hide = addButton("hide");
        connect(m_hide, &QToolButton::clicked, this, [this] {
            const WindowState edge = m_controller.state().locale == Locale::Ar
                                         ? WindowState::HiddenLeft
                                         : WindowState::HiddenRight;
            core::launchDetached(m_controller.host().setWindowState(edge));
        });
    }
    redraw(RegisterFields(RegisterField::locale) | RegisterField::offerCode);
}

QToolButton* HeaderBar::addButton(const char* objectName) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(objectName));
    look::setStyleClass(button, "icon-button");
    button->setIconSize(kIconSize);
    button->setCursor(Qt::PointingHandCursor);
    layout()->addWidget(button);
    return button;
}

void HeaderBar::setUpdateCheck(std::function<void()> check) {
    m_updateCheck = std::move(check);
    m_update->setVisible(m_controller.hostPresent() && m_updateCheck);
}

void HeaderBar::redraw(RegisterFields fields) {
    const Locale locale = m_controller.state().locale;
    if (fields & RegisterField::locale) {
        setButtonTitle(m_update, text(locale, TextKey::updateCheck));
        setButtonTitle(m_language, text(locale, TextKey::language));
        if (m_compact != nullptr) {
            setButtonTitle(m_compact, text(locale, TextKey::compact));
            setButtonTitle(m_hide, text(locale, TextKey::hide));
            // The arrow points to the edge the window goes to.
            m_hide->setIcon(look::icon(locale == Locale::Ar ? look::IconName::ChevronsLeft
                                                            : look::IconName::ChevronsRight,
                                       look::kBrand));
        }
    }
    if (m_compact != nullptr && (fields & rules::readsOf(&rules::canLeaveExpanded))) {
        const bool canLeave = m_controller.canLeaveExpanded();
        m_compact->setEnabled(canLeave);
        m_hide->setEnabled(canLeave);
    }
}

void HeaderBar::mousePressEvent(QMouseEvent* event) {
    // Buttons take their own presses; what reaches the header is its empty
    // area, the logo or the grip.
    if (event->button() != Qt::LeftButton || !m_controller.hostPresent()) {
        QFrame::mousePressEvent(event);
        return;
    }
    event->accept();
    core::launchDetached(m_controller.host().startDrag());
}

} // namespace revodivi::ui
