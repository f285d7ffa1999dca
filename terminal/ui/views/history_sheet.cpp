#include "terminal/ui/views/history_sheet.h"

#include "core/detached_task.h"
#include "terminal/ui/controller/input_limits.h"
#include "terminal/ui/controller/register_controller.h"
#include "terminal/ui/controller/sale_figures.h"
#include "terminal/ui/look/button_shadow.h"
#include "terminal/ui/look/controls.h"
#include "terminal/ui/look/icons.h"
#include "terminal/ui/look/motion.h"
#include "terminal/ui/look/plain_text.h"
#include "terminal/ui/look/scroll_region.h"
#include "terminal/ui/look/spinner.h"
#include "terminal/ui/look/style_sheet.h"
#include "terminal/ui/text/composed_texts.h"
#include "terminal/ui/text/locale_format.h"
#include "terminal/ui/views/offer_view_support.h"
#include "terminal/ui/views/sale_view_support.h"
#include "terminal/ui/views/view_support.h"
#include "terminal/ui/views/wrapping_button.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace revodivi::ui {

namespace {

constexpr int kParagraphWidth = 270;
constexpr int kIdShown = 8;
constexpr double kMaxShare = 0.9;
constexpr int kScrollMs = 250;

constexpr RegisterFields kSheetFields = RegisterFields(RegisterField::history) |
                                        RegisterField::savedSales | RegisterField::actionLock |
                                        RegisterField::message | RegisterField::online |
                                        RegisterField::locale | RegisterField::credentials;

QString shortId(const std::string& id) {
    return QString::fromStdString(id.substr(0, kIdShown));
}

std::int64_t points(domain::JsonNumber value) {
    return domain::toSafeInteger(value).value_or(0);
}

std::optional<std::string_view> currencyOf(const std::string& currency) {
    if (currency.empty())
        return std::nullopt;
    return currency;
}

} // namespace

HistorySheet::HistorySheet(RegisterController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    setObjectName(QStringLiteral("historySheet"));
    look::setStyleClass(this, "bottom-sheet history-sheet");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(4);

    auto* top = new QHBoxLayout();
    top->setContentsMargins(16, 0, 16, 0);
    m_title = look::plainLabel(this, "historySheetTitle", "sheet-title");
    m_title->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    top->addWidget(m_title, 1);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("historySheetClose"));
    look::setStyleClass(m_close, "icon-button sheet-close");
    m_close->setIcon(look::icon(look::IconName::Close, look::kMutedText));
    m_close->setCursor(Qt::PointingHandCursor);
    top->addWidget(m_close);
    column->addLayout(top);

    m_scroll = new look::ScrollRegion(this);
    m_scroll->setObjectName(QStringLiteral("historySheetScroll"));
    m_body = new QWidget(m_scroll);
    m_body->setObjectName(QStringLiteral("historySheetBody"));
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(16, 2, 16, 16);
    body->setSpacing(8);

    m_help = look::plainLabel(m_body, "historyHelp", "paragraph", look::Wrap::Words);
    // A wrapping label takes the width it is given, not its maximum: fix it.
    m_help->setFixedWidth(kParagraphWidth);
    body->addWidget(m_help, 0, Qt::AlignLeading);
    m_spinner = new look::Spinner(m_body, 20);
    m_spinner->setObjectName(QStringLiteral("historySpinner"));
    body->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_empty = look::plainLabel(m_body, "historyEmpty", "muted small", look::Wrap::Words);
    body->addWidget(m_empty);

    m_rows = new QWidget(m_body);
    m_rows->setObjectName(QStringLiteral("historyRows"));
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    body->addWidget(m_rows);
    m_loadMore = look::button(m_body, "historyLoadMore", "secondary-button");
    body->addWidget(m_loadMore);

    m_reversal = new QFrame(m_body);
    m_reversal->setObjectName(QStringLiteral("reversalBox"));
    look::setStyleClass(m_reversal, "info-card reversal-confirm");
    auto* box = new QVBoxLayout(m_reversal);
    box->setContentsMargins(12, 10, 12, 12);
    box->setSpacing(6);
    m_reversalTitle = look::plainLabel(m_reversal, "reversalTitle", "value", look::Wrap::Words);
    box->addWidget(m_reversalTitle);
    m_reasonLabel = look::plainLabel(m_reversal, "reasonLabel", "caption");
    box->addWidget(m_reasonLabel);
    m_reason = look::styled<QLineEdit>(m_reversal, "reversalReason", "card-field");
    m_reason->setMaxLength(static_cast<int>(kMaxReversalReasonInput));
    m_reasonLabel->setBuddy(m_reason);
    box->addWidget(m_reason);
    m_confirm = look::button(m_reversal, "confirmReversal", "primary-button");
    m_confirmSpinner = look::buttonSpinner(m_confirm);
    look::addPrimaryButtonShadow(m_confirm);
    box->addWidget(m_confirm);
    body->addWidget(m_reversal);

    m_message = new QFrame(m_body);
    m_message->setObjectName(QStringLiteral("historyMessage"));
    auto* messageLayout = new QHBoxLayout(m_message);
    messageLayout->setContentsMargins(10, 7, 10, 7);
    m_messageText = look::plainLabel(m_message, "historyMessageText", nullptr, look::Wrap::Words);
    messageLayout->addWidget(m_messageText);
    body->addWidget(m_message);
    body->addStretch(1);
    m_scroll->setWidget(m_body);
    column->addWidget(m_scroll, 1);

    connect(m_close, &QToolButton::clicked, this, [this] { m_controller.history().close(); });
    connect(m_loadMore, &QPushButton::clicked, this,
            [this] { core::launchDetached(m_controller.history().load(true)); });
    connect(m_reason, &QLineEdit::textEdited, this,
            [this](const QString& typed) { m_controller.history().setReversalReason(typed); });
    connect(m_reason, &QLineEdit::returnPressed, m_confirm, &QPushButton::click);
    connect(m_confirm, &QPushButton::clicked, this,
            [this] { core::launchDetached(m_controller.history().submitReversal()); });
    connect(&m_controller, &RegisterController::reversalChosen, this, [this] {
        // The box appears with this change; it has its place in the next frame.
        QMetaObject::invokeMethod(this, &HistorySheet::bringReversalForward, Qt::QueuedConnection);
    });
    redraw(kSheetFields);
}

bool HistorySheet::historyMode() const {
    return m_controller.state().historyOpen;
}

QSize HistorySheet::sizeHint() const {
    const QMargins margins = contentsMargins() + layout()->contentsMargins();
    // Before its first layout the sheet is as wide as the window.
    const int bodyWidth = std::max(width(), window()->width());
    int bodyHeight = m_body->sizeHint().height();
    if (m_body->hasHeightForWidth())
        bodyHeight = std::max(bodyHeight, m_body->heightForWidth(bodyWidth));
    const int wanted = margins.top() + margins.bottom() + m_title->sizeHint().height() +
                       layout()->spacing() + bodyHeight;
    const int limit = static_cast<int>(window()->height() * kMaxShare);
    return {bodyWidth, std::min(wanted, limit)};
}

void HistorySheet::redraw(RegisterFields fields) {
    if (!(fields & kSheetFields))
        return;
    const RegisterState& state = m_controller.state();
    const Locale locale = state.locale;
    if (!m_controller.showsHistorySheet())
        return; // closed: drawn afresh when it opens
    const bool history = historyMode();

    if (fields & (RegisterFields(RegisterField::locale) | RegisterField::history)) {
        const QString title = text(locale, history ? TextKey::history : TextKey::recovery);
        setLabelText(m_title, title);
        setAccessibleName(title);
        m_spinner->setAccessibleName(title);
        setButtonTitle(m_close, text(locale, TextKey::close));
        setLabelText(m_help, text(locale, history ? TextKey::reversalHelp : TextKey::recoveryHelp));
        // Inside a scroll area a fixed-width label is not asked for its height.
        m_help->setMinimumHeight(m_help->heightForWidth(kParagraphWidth));
        setButtonText(m_loadMore, text(locale, TextKey::loadMore));
        setLabelText(m_reasonLabel, text(locale, TextKey::reason));
        m_reason->setAccessibleName(text(locale, TextKey::reason));
    }
    m_spinner->setVisible(m_controller.showsHistorySpinner());
    m_empty->setVisible(m_controller.showsHistoryEmpty());
    setLabelTextIfChanged(m_empty, text(locale, history ? TextKey::noSales : TextKey::queueEmpty));
    m_loadMore->setVisible(m_controller.showsLoadMoreHistory());

    const QString signature = rowsSignature();
    if (signature != m_rowsShown) {
        m_rowsShown = signature;
        rebuildRows();
    }
    redrawReversal();
    redrawMessage(fields);
    updateEnabled();
    updateGeometry();
}

QString HistorySheet::rowsSignature() const {
    const RegisterState& state = m_controller.state();
    QString signature = QString::fromLatin1(localeWord(state.locale));
    if (historyMode()) {
        signature += u'h';
        for (const backend::SaleHistoryRow& row : state.historySales) {
            signature += QString::fromStdString(row.id) + u'|' +
                         QString::fromStdString(row.reversed_at.value_or(std::string())) + u';';
        }
    } else {
        signature += u'r';
        for (const state::SavedSale& sale : state.savedSales)
            signature += QString::fromStdString(sale.stored.dump()) + u';';
    }
    return signature;
}

void HistorySheet::rebuildRows() {
    m_reverseButtons.clear();
    m_recoveryButtons.clear();
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const RegisterState& state = m_controller.state();
    const bool history = historyMode();
    const int count =
        static_cast<int>(history ? state.historySales.size() : state.savedSales.size());
    for (int index = 0; index < count; ++index) {
        QWidget* row = history ? historyRow(index) : recoveryRow(index);
        look::setStyleProperty(row, "first", index == 0 ? QStringLiteral("true") : QString());
        m_rowsLayout->addWidget(row);
    }
    m_rows->setVisible(count > 0);
}

QWidget* HistorySheet::historyRow(int index) {
    const RegisterState& state = m_controller.state();
    const Locale locale = state.locale;
    const backend::SaleHistoryRow& sale = state.historySales[static_cast<std::size_t>(index)];
    auto* row = new QFrame(m_rows);
    row->setObjectName(QStringLiteral("historyRow"));
    look::setStyleClass(row, "sale-row");
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 8, 0, 8);
    line->setSpacing(8);
    auto* facts = new QVBoxLayout();
    facts->setSpacing(1);
    auto* total = look::plainLabel(row, "historyTotal", "value");
    setLabelText(total, formatMoneyOrDash(locale, sale.total_minor, currencyOf(sale.currency)));
    auto* when = look::plainLabel(row, "historyWhen", "muted small");
    setLabelText(when, idLastLine(locale, isoLocalTime(locale, sale.created_at), shortId(sale.id)));
    auto* earned = look::plainLabel(row, "historyPoints", "small");
    setLabelText(earned, historyPoints(locale, points(sale.awarded_points),
                                       points(sale.redeemed_points.value_or(0))));
    for (QLabel* fact : {total, when, earned})
        facts->addWidget(fact);
    line->addLayout(facts, 1);
    if (sale.reversed_at) {
        auto* reversed = look::plainLabel(row, "historyReversed", "muted small");
        setLabelText(reversed, text(locale, TextKey::reversed));
        line->addWidget(reversed, 0, Qt::AlignVCenter);
    } else {
        auto* reverse = look::button(row, "reverseSale", "secondary-button");
        setButtonText(reverse, text(locale, TextKey::reverseSale));
        connect(reverse, &QPushButton::clicked, this,
                [this, sale] { m_controller.history().chooseReversal(sale); });
        line->addWidget(reverse, 0, Qt::AlignVCenter);
        m_reverseButtons.push_back(reverse);
    }
    return row;
}

QWidget* HistorySheet::recoveryRow(int index) {
    const RegisterState& state = m_controller.state();
    const Locale locale = state.locale;
    const state::SavedSale& sale = state.savedSales[static_cast<std::size_t>(index)];
    auto* row = new QFrame(m_rows);
    row->setObjectName(QStringLiteral("recoveryRow"));
    look::setStyleClass(row, "sale-row");
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(3);
    auto* total = look::plainLabel(row, "recoveryTotal", "value");
    setLabelText(total, formatMoneyOrDash(locale, sale.totalMinor, currencyOf(sale.currency)));
    column->addWidget(total);
    auto* status = look::plainLabel(row, "recoveryStatus", "muted small");
    setLabelText(status, idFirstLine(locale, shortId(sale.id),
                                     text(locale, sale.needsReview ? TextKey::needsReview
                                                                   : TextKey::pending)));
    column->addWidget(status);
    if (sale.redeems()) {
        auto* reason = look::plainLabel(row, "recoveryReason", "alert-line", look::Wrap::Words);
        setLabelText(reason, text(locale, reviewReasonText(sale.reviewReason)));
        column->addWidget(reason);
    }
    auto* actions = new QHBoxLayout();
    actions->setSpacing(6);
    auto* retry = new WrappingButton(row);
    retry->setObjectName(QStringLiteral("retrySale"));
    look::setStyleClass(retry, "secondary-button");
    retry->setLabel(text(locale, TextKey::retrySale));
    auto* cancel = new WrappingButton(row);
    cancel->setObjectName(QStringLiteral("cancelUnsent"));
    look::setStyleClass(cancel, "secondary-button");
    cancel->setLabel(text(locale, TextKey::cancelUnsent));
    for (WrappingButton* action : {retry, cancel}) {
        action->setCursor(Qt::PointingHandCursor);
        actions->addWidget(action, 1);
        m_recoveryButtons.push_back(action);
    }
    connect(retry, &QPushButton::clicked, this,
            [this, sale] { core::launchDetached(m_controller.history().retrySavedSale(sale)); });
    connect(cancel, &QPushButton::clicked, this,
            [this, sale] { core::launchDetached(m_controller.history().cancelSavedSale(sale)); });
    column->addLayout(actions);
    return row;
}

void HistorySheet::redrawReversal() {
    const RegisterState& state = m_controller.state();
    const Locale locale = state.locale;
    const bool shown = m_controller.showsReversal();
    m_reversal->setVisible(shown);
    if (!shown)
        return;
    const backend::SaleHistoryRow& target = *state.reversalTarget;
    setLabelTextIfChanged(m_reversalTitle, text(locale, TextKey::reverseSale) +
                                               QStringLiteral(" · ") +
                                               formatMoneyOrDash(locale, target.total_minor,
                                                                 currencyOf(target.currency)));
    syncFieldText(m_reason, state.reversalReason);
    setButtonText(m_confirm,
                  text(locale, state.actionLock ? TextKey::saving : TextKey::confirmReversal));
    m_confirmSpinner->setAccessibleName(text(locale, TextKey::saving));
    m_confirmSpinner->setVisible(state.actionLock);
}

void HistorySheet::redrawMessage(RegisterFields fields) {
    const std::optional<QString>& message = m_controller.state().message;
    if (!message) {
        m_message->hide();
        return;
    }
    const bool error = m_controller.messageIsError();
    look::setStyleClass(m_message, error ? "message-error redemption-error" : "message-status");
    const bool changed = m_messageText->text() != *message || m_message->isHidden();
    setLabelText(m_messageText, *message);
    m_message->setAccessibleName(*message);
    m_message->show();
    if (changed && (fields & RegisterField::message))
        announce(m_message, error);
}

void HistorySheet::updateEnabled() {
    const bool free = m_controller.canUseHistorySheet();
    m_close->setEnabled(free);
    m_loadMore->setEnabled(m_controller.canLoadMoreHistory());
    for (QPushButton* reverse : m_reverseButtons)
        reverse->setEnabled(free);
    const bool actionable = m_controller.canActOnSavedSale();
    for (QPushButton* action : m_recoveryButtons)
        action->setEnabled(actionable);
    m_reason->setEnabled(free);
    m_confirm->setEnabled(m_controller.canSubmitReversal());
}

void HistorySheet::bringReversalForward() {
    if (m_reversal->isHidden())
        return;
    m_reason->setFocus(Qt::OtherFocusReason);
    QScrollBar* bar = m_scroll->verticalScrollBar();
    const int before = bar->value();
    m_scroll->ensureWidgetVisible(m_reversal, 0, 0);
    const int after = bar->value();
    const int duration = look::motionDuration(kScrollMs);
    if (before == after || duration <= 1)
        return;
    bar->setValue(before);
    auto* slide = new QPropertyAnimation(bar, "value", bar);
    slide->setDuration(duration);
    slide->setStartValue(before);
    slide->setEndValue(after);
    slide->setEasingCurve(look::easeOut());
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace revodivi::ui
