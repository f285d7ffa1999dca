#include "terminal/ui/views/customer_card.h"

#include "core/detached_task.h"
#include "terminal/ui/controller/input_limits.h"
#include "terminal/ui/controller/register_controller.h"
#include "terminal/ui/look/controls.h"
#include "terminal/ui/look/icons.h"
#include "terminal/ui/look/plain_text.h"
#include "terminal/ui/look/spinner.h"
#include "terminal/ui/look/style_sheet.h"
#include "terminal/ui/text/locale_format.h"
#include "terminal/ui/views/candidate_list.h"
#include "terminal/ui/views/elided_label.h"
#include "terminal/ui/views/redemption_controls.h"
#include "terminal/ui/views/sale_view_support.h"
#include "terminal/ui/views/section_title.h"
#include "terminal/ui/views/view_support.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace revodivi::ui {

namespace {

constexpr QSize kAvatarIconSize{17, 17};
constexpr QSize kBadgeSize{15, 15};

constexpr RegisterFields kCardFields = RegisterFields(RegisterField::locale) |
                                       RegisterField::customer | RegisterField::lookup |
                                       RegisterField::lookupBusy;

} // namespace

CustomerCard::CustomerCard(RegisterController& controller, QWidget* parent)
    : QFrame(parent)
    , m_controller(controller) {
    setObjectName(QStringLiteral("customerCard"));
    look::setStyleClass(this, "section-card");
    auto* column = new QVBoxLayout(this);

    auto* titleRow = new QHBoxLayout();
    m_title = new SectionTitle(this);
    m_title->setObjectName(QStringLiteral("customerTitle"));
    titleRow->addWidget(m_title, 1);
    m_clear = look::button(this, "clearCustomer", "link-button");
    titleRow->addWidget(m_clear);
    column->addLayout(titleRow);
    connect(m_clear, &QPushButton::clicked, this,
            [this] { m_controller.entries().clearCustomer(); });

    column->addWidget(buildSelected());
    column->addWidget(buildLookup());
    redraw(kCardFields);
}

QWidget* CustomerCard::buildSelected() {
    m_selected = new QWidget(this);
    m_selected->setObjectName(QStringLiteral("selectedCustomer"));
    auto* column = new QVBoxLayout(m_selected);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* who = new QHBoxLayout();
    who->setSpacing(10);
    QLabel* avatar = look::plainLabel(m_selected, "customerAvatar", "avatar");
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setPixmap(
        look::iconPixmap(look::IconName::User, look::kBrand, kAvatarIconSize, devicePixelRatioF()));
    who->addWidget(avatar, 0, Qt::AlignTop);

    auto* lines = new QVBoxLayout();
    lines->setSpacing(1);
    auto* nameRow = new QHBoxLayout();
    nameRow->setSpacing(5);
    m_name = look::styled<ElidedLabel>(m_selected, "customerName", "value");
    m_badge = look::plainLabel(m_selected, "verifiedBadge");
    m_badge->setFixedSize(kBadgeSize);
    m_badge->setPixmap(look::iconPixmap(look::IconName::BadgeCheck, look::kConnectedDot, kBadgeSize,
                                        devicePixelRatioF()));
    nameRow->addWidget(m_name);
    nameRow->addWidget(m_badge, 0, Qt::AlignVCenter);
    nameRow->addStretch(1);
    lines->addLayout(nameRow);
    m_reference = look::styled<ElidedLabel>(m_selected, "customerReference", "muted small");
    // A phone number or member code reads left to right in both languages.
    m_reference->setLayoutDirection(Qt::LeftToRight);
    lines->addWidget(m_reference);
    m_balance = look::plainLabel(m_selected, "customerBalance", "muted small", look::Wrap::Words);
    lines->addWidget(m_balance);
    who->addLayout(lines, 1);
    column->addLayout(who);

    m_redemption = new RedemptionControls(m_controller, m_selected);
    column->addWidget(m_redemption);
    return m_selected;
}

QWidget* CustomerCard::buildLookup() {
    m_lookupBox = new QWidget(this);
    m_lookupBox->setObjectName(QStringLiteral("customerLookup"));
    auto* column = new QVBoxLayout(m_lookupBox);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);

    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(7);
    m_lookup = look::styled<QLineEdit>(m_lookupBox, "customerLookupField", "card-field");
    m_lookup->setMaxLength(static_cast<int>(kMaxLookupInput));
    m_lookup->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    row->addWidget(m_lookup, 1);
    m_find = look::button(m_lookupBox, "find", "secondary-button field-button");
    auto* findLayout = new QHBoxLayout(m_find);
    findLayout->setContentsMargins(0, 0, 0, 0);
    m_findSpinner = new look::Spinner(m_find, 14);
    m_findSpinner->setColor(look::kBrand);
    m_findSpinner->hide();
    findLayout->addWidget(m_findSpinner, 0, Qt::AlignCenter);
    row->addWidget(m_find);
    column->addLayout(row);

    m_candidates = new CandidateList(m_controller, m_lookupBox);
    column->addWidget(m_candidates);

    const auto dispatchLookup = [this] {
        std::string entry = m_controller.state().lookup;
        core::launchDetached(m_controller.entries().dispatch(std::move(entry), /*typed=*/true));
    };
    connect(m_lookup, &QLineEdit::textEdited, this,
            [this](const QString& typed) { m_controller.entries().setLookup(typed); });
    // Enter dispatches whatever was typed; the button waits for three
    // characters.
    connect(m_lookup, &QLineEdit::returnPressed, this, dispatchLookup);
    connect(m_find, &QPushButton::clicked, this, dispatchLookup);
    return m_lookupBox;
}

void CustomerCard::redraw(RegisterFields fields) {
    m_candidates->redraw(fields);
    m_redemption->redraw(fields);
    if (!(fields & kCardFields))
        return;
    const RegisterState& state = m_controller.state();
    const Locale locale = state.locale;
    const auto& customer = state.customer;

    if (fields & RegisterField::locale) {
        layout()->setContentsMargins(12, verticalRoom(locale, 10, 6), 12,
                                     verticalRoom(locale, 12, 9));
        layout()->setSpacing(verticalRoom(locale, 8, 5));
        m_title->setTitle(locale, text(locale, TextKey::customer));
        m_reference->setAlignment(Qt::AlignVCenter |
                                  (locale == Locale::Ar ? Qt::AlignRight | Qt::AlignAbsolute
                                                        : Qt::AlignLeft | Qt::AlignAbsolute));
        setButtonText(m_clear, text(locale, TextKey::clear));
        const QString placeholder = text(locale, TextKey::customerPlaceholder);
        m_lookup->setPlaceholderText(placeholder);
        m_lookup->setAccessibleName(placeholder);
        const QString find = text(locale, TextKey::find);
        m_find->setAccessibleName(find);
        m_findSpinner->setAccessibleName(find);
        // Wide enough for the label, so the busy spinner does not narrow it.
        m_find->setText(find);
        m_find->setMinimumWidth(m_find->sizeHint().width());
    }
    if (fields & (RegisterFields(RegisterField::locale) | RegisterField::customer)) {
        const bool selected = m_controller.showsSelectedCustomer();
        m_clear->setVisible(selected);
        m_selected->setVisible(selected);
        m_lookupBox->setVisible(m_controller.showsCustomerLookup());
        if (customer) {
            setLabelText(m_name, QString::fromStdString(customer->name));
            m_badge->setVisible(m_controller.showsVerifiedCustomer());
            const std::string& reference =
                customer->maskedPhone.empty() ? customer->code : customer->maskedPhone;
            setLabelText(m_reference, QString::fromStdString(reference));
            const auto balance = domain::toSafeInteger(customer->balance);
            const QString amount = balance ? formatNumber(locale, *balance) : QStringLiteral("—");
            setLabelText(m_balance, text(locale, TextKey::balance) + QStringLiteral(": ") + amount +
                                        u' ' + text(locale, TextKey::points));
            m_redemption->setVisible(m_controller.showsVerifiedCustomer());
        }
    }
    if (fields & RegisterField::lookup)
        syncFieldText(m_lookup, state.lookup);
    if (fields & (RegisterFields(RegisterField::locale) | RegisterField::lookup |
                  RegisterField::lookupBusy)) {
        const bool busy = state.lookupBusy();
        m_find->setText(busy ? QString() : text(locale, TextKey::find));
        m_findSpinner->setVisible(busy);
        m_find->setEnabled(m_controller.canFind());
    }
}

} // namespace revodivi::ui
