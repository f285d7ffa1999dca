#include "terminal/ui/views/points_sheet.h"

#include "terminal/ui/controller/register_controller.h"
#include "terminal/ui/look/button_shadow.h"
#include "terminal/ui/look/controls.h"
#include "terminal/ui/look/icons.h"
#include "terminal/ui/look/palette.h"
#include "terminal/ui/look/plain_text.h"
#include "terminal/ui/text/composed_texts.h"
#include "terminal/ui/text/locale_format.h"
#include "terminal/ui/views/sale_view_support.h"
#include "terminal/ui/views/view_support.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace revodivi::ui {

namespace {

constexpr int kParagraphWidth = 270;

/// The badge reads the award; the rest reads the rule.
constexpr RegisterFields kSheetFields = kSaleFigureFields | RegisterField::pointsSheet;

} // namespace

QString plainNumber(double value) {
    if (!std::isfinite(value))
        return QStringLiteral("—");
    // Fifteen significant digits: what a decimal written by a person holds.
    return QLocale::c().toString(value, 'g', 15);
}

PointsSheet::PointsSheet(RegisterController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    setObjectName(QStringLiteral("pointsSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(10);

    auto* top = new QHBoxLayout();
    top->addSpacing(29); // the close button's width, so the handle sits in the middle
    top->addStretch(1);
    auto* handle = look::styled<QFrame>(this, "sheetHandle", "sheet-handle");
    top->addWidget(handle, 0, Qt::AlignTop);
    top->addStretch(1);
    m_closeIcon = look::iconButton(this, "pointsSheetCloseIcon", "icon-button",
                                   look::IconName::Close, look::kMutedText);
    top->addWidget(m_closeIcon);
    column->addLayout(top);

    m_badge = look::plainLabel(this, "pointsBadge", "points-badge");
    m_badge->setAlignment(Qt::AlignCenter);
    column->addWidget(m_badge, 0, Qt::AlignHCenter);

    m_title = look::plainLabel(this, "pointsSheetTitle", "sheet-title");
    m_title->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_title);
    m_rate = look::centredLabel(this, "pointsRate", "paragraph", kParagraphWidth);
    column->addLayout(look::centredRow(m_rate));

    auto* card = look::styled<QFrame>(this, "ruleCard", "info-card");
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(12, 9, 12, 10);
    cardColumn->setSpacing(3);
    m_version = look::plainLabel(card, "ruleVersion", "value");
    m_note = look::plainLabel(card, "exactNote", "muted small", look::Wrap::Words);
    cardColumn->addWidget(m_version);
    cardColumn->addWidget(m_note);
    card->setFixedWidth(kParagraphWidth + 24);
    column->addLayout(look::centredRow(card));

    m_close = look::button(this, "pointsSheetClose", "primary-button");
    look::addPrimaryButtonShadow(m_close);
    column->addSpacing(4);
    column->addWidget(m_close);

    for (QAbstractButton* button :
         {static_cast<QAbstractButton*>(m_closeIcon), static_cast<QAbstractButton*>(m_close)})
        connect(button, &QAbstractButton::clicked, this,
                [this] { m_controller.setPointsSheetOpen(false); });
    redraw(kSheetFields);
}

void PointsSheet::redraw(RegisterFields fields) {
    if (!(fields & kSheetFields))
        return;
    const RegisterState& state = m_controller.state();
    const Locale locale = state.locale;
    if (fields & RegisterField::locale) {
        setButtonTitle(m_closeIcon, text(locale, TextKey::close));
        setButtonText(m_close, text(locale, TextKey::close));
        setLabelText(m_title, text(locale, TextKey::details));
        setLabelText(m_note, text(locale, TextKey::exactNote));
    }
    if (fields & (RegisterFields(RegisterField::locale) | RegisterField::catalogue)) {
        setLabelText(m_rate, plainNumber(state.rule.pointsPerCurrencyUnit) + u' ' +
                                 text(locale, TextKey::ruleUnit));
        setLabelText(m_version, text(locale, TextKey::ruleVersionLabel) + u' ' +
                                    plainNumber(state.rule.version));
    }
    // Only worth working out while it can be seen.
    if (state.pointsSheetOpen)
        setLabelTextIfChanged(m_badge, pointsBadge(locale, m_controller.figures().award));
}

} // namespace revodivi::ui
