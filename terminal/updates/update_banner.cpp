#include "terminal/updates/update_banner.h"

#include "terminal/ui/look/plain_text.h"
#include "terminal/ui/look/spinner.h"
#include "terminal/ui/look/style_sheet.h"
#include "terminal/ui/text/register_texts.h"
#include "terminal/updates/update_texts.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace revodivi::updates {

namespace {

using Kind = UpdateState::Kind;
using ui::TextKey;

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

QAccessibleInterface* bannerAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(UpdateBanner::staticMetaObject.className()) && object)
        return new BannerAccessible(static_cast<UpdateBanner*>(object));
    return nullptr;
}

void installBannerAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(&bannerAccessibleFactory);
        return true;
    }();
    (void)installed;
}

/// Versions come from the release manifest: never read them as markup.
QLabel* bannerLabel(QWidget* parent) {
    return ui::look::plainLabel(parent, nullptr, nullptr, ui::look::Wrap::Words);
}

QPushButton* bannerButton(QWidget* parent) {
    auto* button = new QPushButton(parent);
    ui::look::setStyleClass(button, "secondary-button");
    button->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return button;
}

void setTextAndName(QLabel* label, const QString& text) {
    ui::look::setPlainText(label, text);
    label->setAccessibleName(text);
}

void setTextAndName(QPushButton* button, const QString& text) {
    button->setText(text);
    button->setAccessibleName(text);
}

bool isBusy(Kind kind) {
    return kind == Kind::Checking || kind == Kind::Downloading || kind == Kind::Installing;
}

} // namespace

UpdateBanner::UpdateBanner(QWidget* parent)
    : QFrame(parent)
    , m_spinner(new ui::look::Spinner(this, 14))
    , m_text(bannerLabel(this))
    , m_waitNote(bannerLabel(this))
    , m_install(bannerButton(this))
    , m_retry(bannerButton(this)) {
    installBannerAccessibility();
    m_text->setObjectName(QStringLiteral("updateText"));
    m_waitNote->setObjectName(QStringLiteral("updateWait"));
    m_install->setObjectName(QStringLiteral("updateInstall"));
    m_retry->setObjectName(QStringLiteral("updateRetry"));
    ui::look::setStyleClass(m_waitNote, "caption");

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

void UpdateBanner::setUpdateState(const UpdateState& state) {
    if (state == m_state)
        return;
    m_state = state;
    redraw();
}

void UpdateBanner::setLocale(ui::Locale locale) {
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
    ui::look::setStyleClass(this, failed ? "revodivi-update message-error"
                                         : "revodivi-update message-status");

    m_spinner->setVisible(isBusy(m_state.kind));
    m_spinner->setAccessibleName(*sentence);
    setTextAndName(m_text, *sentence);

    const QString wait = ui::text(m_locale, TextKey::updateWait);
    setTextAndName(m_waitNote, wait);
    m_waitNote->setVisible(waiting);

    setTextAndName(m_install, ui::text(m_locale, TextKey::updateInstall));
    m_install->setVisible(ready);
    m_install->setEnabled(m_canInstall);

    setTextAndName(m_retry, ui::text(m_locale, TextKey::updateRetry));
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

} // namespace revodivi::updates
