#include "terminal/ui/views/compact_bar.h"

#include "terminal/domain/basket.h"
#include "terminal/ui/controller/register_controller.h"
#include "terminal/ui/look/dot.h"
#include "terminal/ui/look/icons.h"
#include "terminal/ui/look/style_sheet.h"
#include "terminal/ui/text/locale_format.h"
#include "terminal/ui/views/elided_label.h"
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

constexpr RegisterFields kLastLineFields =
    RegisterFields(RegisterField::basket) | RegisterField::locale | RegisterField::catalogue;
constexpr RegisterFields kLiveFields =
    RegisterFields(RegisterField::locale) | RegisterField::credentials | RegisterField::demoMode |
    RegisterField::online | RegisterField::verification | RegisterField::merchantName;

QLabel* caption(QWidget* parent, const char* objectName) {
    auto* label = new ElidedLabel(parent);
    label->setObjectName(QString::fromLatin1(objectName));
    look::setStyleClass(label, "caption");
    return label;
}

QLabel* value(QWidget* parent, const char* objectName) {
    auto* label = new ElidedLabel(parent);
    label->setObjectName(QString::fromLatin1(objectName));
    look::setStyleClass(label, "value");
    return label;
}

} // namespace

CompactBar::CompactBar(RegisterController& controller, QWidget* parent)
    : QFrame(parent)
    , m_controller(controller) {
    setObjectName(QStringLiteral("compactBar"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(kGap);

    // 1. Brand zone with a dividing line; presses here drag the window.
    m_brand = new QWidget(this);
    m_brand->setObjectName(QStringLiteral("brandZone"));
    m_brand->setCursor(Qt::OpenHandCursor);
    m_brand->setFixedWidth(72);
    auto* brand = new QHBoxLayout(m_brand);
    brand->setContentsMargins(0, 0, 0, 0);
    brand->setSpacing(3);
    auto* logo = new QLabel(m_brand);
    logo->setPixmap(look::logoCropPixmap(kLogoBox, 1, devicePixelRatioF()));
    logo->setFixedSize(kLogoBox);
    logo->setAccessibleName(QStringLiteral("VELTO"));
    logo->setAttribute(Qt::WA_TransparentForMouseEvents);
    brand->addWidget(logo);
    auto* divider = new QFrame(m_brand);
    look::setStyleClass(divider, "divider");
    divider->setFixedWidth(1);
    brand->addWidget(divider);
    grid->addWidget(m_brand, 0, 0, 2, 1);

    // 2. The last line.
    m_lastCaption = caption(this, "lastLineCaption");
    m_lastValue = value(this, "lastLineTotal");
    grid->addWidget(m_lastCaption, 0, 1);
    grid->addWidget(m_lastValue, 1, 1);
    grid->setColumnStretch(1, 1);

    // 3. The total.
    m_totalCaption = caption(this, "totalCaption");
    m_totalValue = value(this, "totalValue");
    m_totalCaption->setMinimumWidth(56);
    grid->addWidget(m_totalCaption, 0, 2);
    grid->addWidget(m_totalValue, 1, 2);

    // 4. The live indicator.
    m_liveDot = new look::Dot(look::kNeutralDot, this);
    m_liveWord = new ElidedLabel(this);
    // The merchant's name may be long; the last line needs the room more.
    m_liveWord->setMaximumWidth(76);
    m_liveWord->setAlignment(Qt::AlignHCenter);
    m_liveWord->setObjectName(QStringLiteral("liveWord"));
    look::setStyleClass(m_liveWord, "live-word");
    grid->addWidget(m_liveDot, 0, 3, Qt::AlignHCenter | Qt::AlignBottom);
    grid->addWidget(m_liveWord, 1, 3, Qt::AlignHCenter | Qt::AlignTop);

    // 5. Expand.
    m_expand = new QToolButton(this);
    m_expand->setObjectName(QStringLiteral("expandButton"));
    look::setStyleClass(m_expand, "icon-button");
    m_expand->setIcon(look::icon(look::IconName::Expand, look::kBrand));
    m_expand->setCursor(Qt::PointingHandCursor);
    grid->addWidget(m_expand, 0, 4, 2, 1, Qt::AlignVCenter);
    connect(m_expand, &QToolButton::clicked, this, [this] {
        QCoro::Task<> switched = m_controller.setWindowState(WindowState::Expanded);
    });

    // 6. The ready update.
    // The sentence names the version; a bar 340 wide has no room for it, so
    // it is the button's title and accessible name, and the icon shows.
    m_update = new QToolButton(this);
    m_update->setObjectName(QStringLiteral("compactUpdateButton"));
    look::setStyleClass(m_update, "icon-button");
    m_update->setIcon(look::icon(look::IconName::Refresh, look::kBrand));
    m_update->setCursor(Qt::PointingHandCursor);
    m_update->hide();
    grid->addWidget(m_update, 0, 5, 2, 1, Qt::AlignVCenter);
    connect(m_update, &QToolButton::clicked, this, [this] {
        QCoro::Task<> switched = m_controller.setWindowState(WindowState::Expanded);
    });

    redraw(kLastLineFields | kLiveFields);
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
        std::optional<std::string_view> currency;
        if (state.currency)
            currency = *state.currency;
        setLabelText(m_totalValue,
                     formatMoneyOrDash(locale, domain::basketTotal(state.basket), currency));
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
        QCoro::Task<> drag = m_controller.startDrag();
        return;
    }
    QFrame::mousePressEvent(event);
}

} // namespace revodivi::ui
