#include "terminal/ui/views/manual_item_form.h"

#include "terminal/ui/controller/input_limits.h"
#include "terminal/ui/controller/register_controller.h"
#include "terminal/ui/look/controls.h"
#include "terminal/ui/look/plain_text.h"
#include "terminal/ui/look/style_sheet.h"
#include "terminal/ui/views/sale_view_support.h"
#include "terminal/ui/views/view_support.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace revodivi::ui {

namespace {

constexpr int kAmountMinWidth = 90;
constexpr int kNameMinWidth = 100;
constexpr int kNarrowMinWidth = 80;
/// The amount and name columns share the width 1 : 1.25.
constexpr int kAmountShare = 4;
constexpr int kNameShare = 5;

constexpr RegisterFields kFormFields = RegisterFields(RegisterField::locale) |
                                       RegisterField::catalogue | RegisterField::actionLock |
                                       RegisterField::manualItem | RegisterField::basket;

} // namespace

ManualItemForm::ManualItemForm(RegisterController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    setObjectName(QStringLiteral("manualItemForm"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    m_grid = new QGridLayout();
    m_grid->setHorizontalSpacing(7);
    m_grid->setVerticalSpacing(4);
    column->addLayout(m_grid);

    m_amountLabel = look::plainLabel(this, "manualPriceLabel", "caption");
    m_amount = look::styled<QLineEdit>(this, "manualPrice", "card-field");
    m_amount->setMaxLength(static_cast<int>(kMaxAmountInput));
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly | Qt::ImhNoPredictiveText);
    m_amountLabel->setBuddy(m_amount);
    m_nameLabel = look::plainLabel(this, "manualNameLabel", "caption");
    m_name = look::styled<QLineEdit>(this, "manualName", "card-field");
    m_name->setMaxLength(static_cast<int>(kMaxManualNameInput));
    m_name->setInputMethodHints(Qt::ImhNoPredictiveText);
    m_nameLabel->setBuddy(m_name);
    m_add = new QPushButton(this);
    m_add->setObjectName(QStringLiteral("manualAdd"));
    look::setStyleClass(m_add, "secondary-button field-button");
    m_add->setCursor(Qt::PointingHandCursor);

    m_invalid = look::plainLabel(this, "manualInvalid", "alert-line", look::Wrap::Words);
    m_invalid->hide();
    column->addWidget(m_invalid);

    connect(m_amount, &QLineEdit::textEdited, this,
            [this](const QString& typed) { m_controller.sale().setManualPrice(typed); });
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString& typed) { m_controller.sale().setManualName(typed); });
    connect(m_amount, &QLineEdit::returnPressed, this, &ManualItemForm::submit);
    connect(m_name, &QLineEdit::returnPressed, this, &ManualItemForm::submit);
    connect(m_add, &QPushButton::clicked, this, &ManualItemForm::submit);
    connect(&m_controller, &RegisterController::manualItemAdded, this,
            [this] { m_amount->setFocus(Qt::OtherFocusReason); });

    arrange(false);
    redraw(kFormFields);
}

void ManualItemForm::arrange(bool narrow) {
    if (m_arranged && narrow == m_narrow)
        return;
    m_arranged = true;
    m_narrow = narrow;
    for (QWidget* widget : {static_cast<QWidget*>(m_amountLabel), static_cast<QWidget*>(m_amount),
                            static_cast<QWidget*>(m_nameLabel), static_cast<QWidget*>(m_name),
                            static_cast<QWidget*>(m_add)})
        m_grid->removeWidget(widget);
    m_grid->addWidget(m_amountLabel, 0, 0);
    m_grid->addWidget(m_nameLabel, 0, 1);
    m_grid->addWidget(m_amount, 1, 0);
    m_grid->addWidget(m_name, 1, 1);
    if (narrow) {
        m_grid->addWidget(m_add, 2, 0, 1, 2);
        m_grid->setColumnStretch(0, 1);
        m_grid->setColumnStretch(1, 1);
        m_grid->setColumnStretch(2, 0);
        m_grid->setColumnMinimumWidth(0, kNarrowMinWidth);
        m_grid->setColumnMinimumWidth(1, kNarrowMinWidth);
    } else {
        m_grid->addWidget(m_add, 1, 2);
        m_grid->setColumnStretch(0, kAmountShare);
        m_grid->setColumnStretch(1, kNameShare);
        m_grid->setColumnStretch(2, 0);
        m_grid->setColumnMinimumWidth(0, kAmountMinWidth);
        m_grid->setColumnMinimumWidth(1, kNameMinWidth);
    }
    // Stretch factors share only the room above the fields' own hints; the
    // fields start from nothing so the shares hold.
    m_amount->setMinimumWidth(0);
    m_name->setMinimumWidth(0);
    m_amount->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_amountLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ManualItemForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(event->size().width() <= kNarrowWidth);
}

void ManualItemForm::submit() {
    // The amount is required: an empty one does not submit.
    if (m_amount->text().isEmpty()) {
        m_amount->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (m_controller.canAddManualItem())
        m_controller.sale().addManualItem();
}

void ManualItemForm::redraw(RegisterFields fields) {
    if (!(fields & kFormFields))
        return;
    const RegisterState& state = m_controller.state();
    const Locale locale = state.locale;
    if (fields & (RegisterFields(RegisterField::locale) | RegisterField::catalogue)) {
        const QString amountLabel = currencyLabel(locale, TextKey::manualPrice, state.currency);
        setLabelText(m_amountLabel, amountLabel);
        m_amount->setAccessibleName(amountLabel);
        m_amount->setPlaceholderText(state.currency == "JOD" ? QStringLiteral("0.000")
                                                             : QStringLiteral("0.00"));
    }
    if (fields & RegisterField::locale) {
        const QString nameLabel = text(locale, TextKey::optionalItemName);
        setLabelText(m_nameLabel, nameLabel);
        m_name->setAccessibleName(nameLabel);
        m_name->setPlaceholderText(text(locale, TextKey::optionalNamePlaceholder));
        setButtonText(m_add, text(locale, TextKey::add));
        setLabelText(m_invalid, text(locale, TextKey::invalidAmount));
    }
    if (fields & RegisterField::manualItem) {
        syncFieldText(m_amount, state.manualPrice);
        syncFieldText(m_name, state.manualName);
        setFieldInvalid(m_amount, state.manualInvalid);
        const bool appeared = state.manualInvalid && m_invalid->isHidden();
        m_invalid->setVisible(state.manualInvalid);
        if (appeared)
            announce(m_invalid, /*alert=*/true);
    }
    m_amount->setAccessibleDescription(state.manualInvalid ? m_invalid->text() : QString());
    m_amount->setEnabled(m_controller.canEditManualAmount());
    m_name->setEnabled(m_controller.canEditSale());
    m_add->setEnabled(m_controller.canAddManualItem());
}

} // namespace revodivi::ui
