#include "terminal/ui/views/update_banner.h"

#include "terminal/ui/look/accessible_factory.h"
#include "terminal/ui/look/controls.h"
#include "terminal/ui/look/plain_text.h"
#include "terminal/ui/look/spinner.h"
#include "terminal/ui/look/style_sheet.h"
#include "terminal/ui/text/register_texts.h"
#include "terminal/ui/text/update_texts.h"
#include "terminal/ui/views/view_support.h"

#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace revodivi::ui {

namespace {

using Kind = updates::UpdateState::Kind;

/// The banner is a live region: an alert while it reports a failure, a
/// status otherwise, so a screen reader interrupts the cashier only for the
/// former.
class BannerAccessible final : public QAccessibleWidget {
public:
    explicit BannerAccessible(UpdateBanner* banner)
        : QAccessibleWidget(banner, QAccessible::StatusBar)
        , m_banner(banner) {}

    QAccessible::Role role() const override {
        return m_banner->updateState().kind == Kind::Error ? QAccessible::AlertMessage
                                                           : QAccessible::StatusBar;
    }

private:
    UpdateBanner* m_banner;
};

bool isBusy(Kind kind) {
    return kind == Kind::Checking || kind == Kind::Downloading || kind == Kind::Installing;
}

} // namespace

UpdateBanner::UpdateBanner(QWidget* parent)
    : QFrame(parent)
    , m_spinner(new look::Spinner(this, 14))
    // Versions come from the release manifest: the labels show them as written.
    , m_text(look::plainLabel(this, "updateText", nullptr, look::Wrap::Words))
    , m_waitNote(look::plainLabel(this, "updateWait", "caption", look::Wrap::Words))
    , m_install(look::button(this, "updateInstall", "secondary-button"))
    , m_retry(look::button(this, "updateRetry", "secondary-button")) {
    look::installAccessibleFactory<UpdateBanner, BannerAccessible>();
    for (QPushButton* button : {m_install, m_retry})
        button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(m_text);
    texts->addWidget(m_waitNote);

    auto* row = new QHBoxLayout(this);
    // The style sheet's padding does not reach a layout; the box needs room
    // around its text in both directions.
    row->setContentsMargins(10, 6, 6, 6);
    row->setSpacing(8);
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
    row->addWidget(m_install, 0, Qt::AlignVCenter);
    row->addWidget(m_retry, 0, Qt::AlignVCenter);

    connect(m_install, &QPushButton::clicked, this, &UpdateBanner::installRequested);
    connect(m_retry, &QPushButton::clicked, this, &UpdateBanner::retryRequested);

    redraw();
}

void UpdateBanner::setUpdateState(const updates::UpdateState& state) {
    if (state == m_state)
        return;
    m_state = state;
    redraw();
}

void UpdateBanner::setLocale(Locale locale) {
    if (locale == m_locale)
        return;
    m_locale = locale;
    redraw();
}

void UpdateBanner::setCanInstall(bool canInstall) {
    if (canInstall == m_canInstall)
        return;
    m_canInstall = canInstall;
    redraw();
}

void UpdateBanner::redraw() {
    const std::optional<QString> sentence = bannerText(m_state, m_locale);
    setVisible(sentence.has_value());
    if (!sentence) {
        m_announced.clear();
        return;
    }

    const bool failed = m_state.kind == Kind::Error;
    const bool ready = m_state.kind == Kind::Ready;
    const bool waiting = ready && !m_canInstall;
    look::setStyleClass(this, failed ? "revodivi-update message-error"
                                     : "revodivi-update message-status");

    m_spinner->setVisible(isBusy(m_state.kind));
    m_spinner->setAccessibleName(*sentence);
    setLabelText(m_text, *sentence);

    const QString wait = text(m_locale, TextKey::updateWait);
    setLabelText(m_waitNote, wait);
    m_waitNote->setVisible(waiting);

    setButtonText(m_install, text(m_locale, TextKey::updateInstall));
    m_install->setVisible(ready);
    m_install->setEnabled(m_canInstall);

    setButtonText(m_retry, text(m_locale, TextKey::updateRetry));
    m_retry->setVisible(failed);

    setAccessibleName(*sentence);
    setAccessibleDescription(waiting ? wait : QString());
    announce();
}

void UpdateBanner::announce() {
    // The percent is left out: the region is polite, and a reader that
    // spoke every chunk would talk over the sale.
    const bool waiting = m_state.kind == Kind::Ready && !m_canInstall;
    const QString what = QString::number(static_cast<int>(m_state.kind)) + u'|' + m_state.version +
                         u'|' + (waiting ? u'1' : u'0');
    if (what == m_announced)
        return;
    m_announced = what;
    const QAccessible::Event kind =
        m_state.kind == Kind::Error ? QAccessible::Alert : QAccessible::NameChanged;
    QAccessibleEvent event(this, kind);
    QAccessible::updateAccessibility(&event);
}

} // namespace revodivi::ui
