#include "terminal/ui/views/compact_bar.h"

#include "core/detached_task.h"
#include "terminal/domain/basket.h"
#include "terminal/ui/controller/register_controller.h"
#include "terminal/ui/look/controls.h"
#include "terminal/ui/look/dot.h"
#include "terminal/ui/look/icons.h"
#include "terminal/ui/look/plain_text.h"
#include "terminal/ui/look/style_sheet.h"
#include "terminal/ui/text/locale_format.h"
#include "terminal/ui/views/elided_label.h"
#include "terminal/ui/views/sale_view_support.h"
#include "terminal/ui/views/view_support.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace revodivi::ui {

namespace {

constexpr QSize kLogoBox{68, 17};
constexpr int kGap = 7;
constexpr int kLiveWordWidth = 60;

constexpr RegisterFields kLastLineFields =
    RegisterFields(RegisterField::basket) | RegisterField::locale | RegisterField::catalogue;
constexpr RegisterFields kTotalFields = kSaleFigureFields;
constexpr RegisterFields kLiveFields =
    RegisterFields(RegisterField::locale) | RegisterField::credentials | RegisterField::demoMode |
    RegisterField::online | RegisterField::verification | RegisterField::merchantName;

} // namespace

CompactBar::CompactBar(RegisterController& controller, QWidget* parent)
    : QFrame(parent)
    , m_controller(controller) {
    setObjectName(QStringLiteral("compactBar"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setHorizontalSpacing(kGap);
    grid->setVerticalSpacing(2);

    // 1. Brand zone with a dividing line; presses here drag the window.
    m_brand = new QWidget(this);
    m_brand->setObjectName(QStringLiteral("brandZone"));
    m_brand->setCursor(Qt::OpenHandCursor);
    m_brand->setFixedWidth(72);
    auto* brand = new QHBoxLayout(m_brand);
    brand->setContentsMargins(0, 0, 0, 0);
    brand->setSpacing(3);
    QLabel* logo = look::plainLabel(m_brand);
    logo->setPixmap(look::logoCropPixmap(kLogoBox, 1, devicePixelRatioF()));
    logo->setFixedSize(kLogoBox);
    logo->setAccessibleName(QStringLiteral("VELTO"));
    logo->setAttribute(Qt::WA_TransparentForMouseEvents);
    brand->addWidget(logo);
    auto* divider = new QFrame(m_brand);
    look::setStyleClass(divider, "divider");
    divider->setFixedWidth(1);
    brand->addWidget(divider);
    grid->addWidget(m_brand, 0, 0, 4, 1);

    // 2. The last line. Captions sit on the second row and figures on the
    // third, the two centred by the empty rows around them. A caption may
    // take two lines: the bar has height to spare, not width.
    m_lastCaption = look::styled<ElidedLabel>(this, "lastLineCaption", "caption");
    m_lastCaption->setLineLimit(2);
    m_lastCaption->setAlignment(Qt::AlignLeading | Qt::AlignBottom);
    m_lastValue = look::styled<ElidedLabel>(this, "lastLineTotal", "value");
    grid->addWidget(m_lastCaption, 1, 1);
    grid->addWidget(m_lastValue, 2, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);
    grid->setRowStretch(3, 1);

    // 3. The total.
    m_totalCaption = look::styled<ElidedLabel>(this, "totalCaption", "caption");
    m_totalCaption->setAlignment(Qt::AlignLeading | Qt::AlignBottom);
    m_totalValue = look::styled<ElidedLabel>(this, "totalValue", "value");
    m_totalCaption->setMinimumWidth(56);
    grid->addWidget(m_totalCaption, 1, 2);
    grid->addWidget(m_totalValue, 2, 2);

    // 4. The live indicator: the dot over the word, centred in the bar.
    auto* live = new QWidget(this);
    auto* liveColumn = new QVBoxLayout(live);
    liveColumn->setContentsMargins(0, 0, 0, 0);
    liveColumn->setSpacing(3);
    m_liveDot = new look::Dot(look::kNeutralDot, live);
    m_liveWord = look::styled<ElidedLabel>(live, "liveWord", "live-word");
    // The merchant's name may be long and the last line needs the room
    // more, so the name takes two narrow lines rather than one wide one.
    m_liveWord->setLineLimit(2);
    m_liveWord->setMaximumWidth(kLiveWordWidth);
    m_liveWord->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    liveColumn->addStretch(1);
    liveColumn->addWidget(m_liveDot, 0, Qt::AlignHCenter);
    liveColumn->addWidget(m_liveWord, 0, Qt::AlignHCenter);
    liveColumn->addStretch(1);
    grid->addWidget(live, 0, 3, 4, 1);

    // 5. Expand, and under it the ready update's button when there is one:
    // the bar has height to spare, not width.
    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(2);
    buttons->addStretch(1);
    grid->addLayout(buttons, 0, 4, 4, 1);
    m_expand =
        look::iconButton(this, "expandButton", "icon-button", look::IconName::Expand, look::kBrand);
    buttons->addWidget(m_expand);
    connect(m_expand, &QToolButton::clicked, this, [this] {
        core::launchDetached(m_controller.host().setWindowState(WindowState::Expanded));
    });

    // 6. The ready update.
    // The sentence names the version; a bar 340 wide has no room for it, so
    // it is the button's title and accessible name, and the icon shows.
    m_update = look::iconButton(this, "compactUpdateButton", "icon-button", look::IconName::Refresh,
                                look::kBrand);
    m_update->hide();
    buttons->addWidget(m_update);
    buttons->addStretch(1);
    connect(m_update, &QToolButton::clicked, this, [this] {
        core::launchDetached(m_controller.host().setWindowState(WindowState::Expanded));
    });

    redraw(kLastLineFields | kTotalFields | kLiveFields);
}

void CompactBar::setUpdateReady(const QString& label) {
    m_update->setVisible(!label.isEmpty());
    setButtonTitle(m_update, label);
}

void CompactBar::redraw(RegisterFields fields) {
    const RegisterState& state = m_controller.state();
    const Locale locale = state.locale;
    if (fields & RegisterField::locale) {
        setLabelText(m_totalCaption, text(locale, TextKey::total));
        setButtonTitle(m_expand, text(locale, TextKey::expand));
    }
    if (fields & kLastLineFields) {
        if (state.basket.empty()) {
            setLabelText(m_lastCaption, text(locale, TextKey::items));
            setLabelText(m_lastValue, QString::fromUtf8("—"));
        } else {
            const domain::BasketLine& last = state.basket.back();
            const std::string& name = locale == Locale::Ar && !last.product.nameAr.empty()
                                          ? last.product.nameAr
                                          : last.product.name;
            setLabelText(m_lastCaption, QString::fromStdString(name));
            setLabelText(m_lastValue,
                         formatMoneyOrDash(locale, last.product.priceMinor * last.quantity,
                                           std::string_view(last.product.currency)));
        }
    }
    if (fields & kTotalFields) {
        std::optional<std::string_view> currency;
        if (state.currency)
            currency = *state.currency;
        setLabelText(m_totalValue,
                     formatMoneyOrDash(locale, m_controller.figures().shownTotal, currency));
    }
    if (fields & kLiveFields) {
        const ConnectionStatus status = m_controller.connectionStatus();
        const Tone tone = connectionTone(status);
        QString word;
        switch (status) {
        case ConnectionStatus::Connected:
            word = shownMerchantName(state).value_or(text(locale, TextKey::connected));
            break;
        case ConnectionStatus::Demo:
            word = text(locale, TextKey::demo);
            break;
        case ConnectionStatus::ConnectionError:
            word = text(locale, TextKey::pairAgain);
            break;
        case ConnectionStatus::Checking:
        case ConnectionStatus::Unpaired:
        case ConnectionStatus::PairedOffline:
            word = text(locale, TextKey::offline);
            break;
        }
        m_liveDot->setColor(liveDotColor(tone));
        look::setStyleTone(m_liveWord, lookTone(tone));
        setLabelText(m_liveWord, word);
    }
}

void CompactBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton &&
        m_brand->geometry().contains(event->position().toPoint()) && m_controller.hostPresent()) {
        event->accept();
        core::launchDetached(m_controller.host().startDrag());
        return;
    }
    QFrame::mousePressEvent(event);
}

} // namespace revodivi::ui
