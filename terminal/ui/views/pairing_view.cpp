#include "terminal/ui/views/pairing_view.h"

#include "core/detached_task.h"
#include "terminal/ui/controller/input_limits.h"
#include "terminal/ui/controller/register_controller.h"
#include "terminal/ui/look/controls.h"
#include "terminal/ui/look/dot.h"
#include "terminal/ui/look/fonts.h"
#include "terminal/ui/look/icons.h"
#include "terminal/ui/look/plain_text.h"
#include "terminal/ui/look/spinner.h"
#include "terminal/ui/look/style_sheet.h"
#include "terminal/ui/views/header_bar.h"
#include "terminal/ui/views/view_support.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace revodivi::ui {

namespace {

constexpr int kParagraphWidth = 270;
const QString kPairCodePlaceholder = QStringLiteral("ABCD-EF12-3456");

} // namespace

PairingView::PairingView(RegisterController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    setObjectName(QStringLiteral("pairingShell"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new HeaderBar(controller, HeaderBar::Buttons::PairingSet, this);
    layout->addWidget(m_header);
    m_bannerPlace = new QVBoxLayout();
    m_bannerPlace->setContentsMargins(12, 8, 12, 0);
    layout->addLayout(m_bannerPlace);

    auto* column = new QVBoxLayout();
    column->setContentsMargins(24, 12, 24, 18);
    column->setSpacing(10);
    column->addStretch(1);

    auto* reachability = new QHBoxLayout();
    reachability->addStretch(1);
    m_reachabilityDot = new look::Dot(look::kConnectedDot, this);
    m_reachability = look::plainLabel(this, "reachability", "reachability");
    reachability->addWidget(m_reachabilityDot, 0, Qt::AlignVCenter);
    reachability->addWidget(m_reachability);
    reachability->addStretch(1);
    column->addLayout(reachability);

    m_restoring = buildRestoring();
    m_pairing = buildPairing();
    column->addWidget(m_restoring);
    column->addWidget(m_pairing);
    column->addStretch(1);
    layout->addLayout(column, 1);

    redraw(RegisterFields(RegisterField::locale) | RegisterField::credentials |
           RegisterField::online | RegisterField::pairCode | RegisterField::pairingBusy |
           RegisterField::message | RegisterField::appVersion);
}

QWidget* PairingView::buildRestoring() {
    auto* restoring = new QWidget(this);
    restoring->setObjectName(QStringLiteral("restoring"));
    auto* layout = new QVBoxLayout(restoring);
    layout->setSpacing(10);
    m_restoringSpinner = new look::Spinner(restoring, 22);
    m_restoringSpinner->setColor(look::kBrand);
    layout->addWidget(m_restoringSpinner, 0, Qt::AlignHCenter);
    m_restoringTitle = look::centredLabel(restoring, "restoringTitle", "heading");
    m_restoringBody = look::centredLabel(restoring, "restoringBody", "paragraph", kParagraphWidth);
    layout->addWidget(m_restoringTitle);
    layout->addLayout(look::centredRow(m_restoringBody));
    return restoring;
}

QWidget* PairingView::buildPairing() {
    auto* pairing = new QWidget(this);
    pairing->setObjectName(QStringLiteral("pairing"));
    auto* layout = new QVBoxLayout(pairing);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    QLabel* tile = look::plainLabel(pairing, "laptopTile", "tile");
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(
        look::iconPixmap(look::IconName::Laptop, look::kBrand, QSize(24, 24), devicePixelRatioF()));
    layout->addWidget(tile, 0, Qt::AlignHCenter);

    m_title = look::centredLabel(pairing, "pairTitle", "heading");
    m_body = look::centredLabel(pairing, "pairBody", "paragraph", kParagraphWidth);
    layout->addWidget(m_title);
    layout->addLayout(look::centredRow(m_body));

    m_codeLabel = look::plainLabel(pairing, "pairCodeLabel", "caption");
    layout->addSpacing(4);
    layout->addWidget(m_codeLabel);
    m_code = look::styled<QLineEdit>(pairing, "pairCode", "card-field code-field");
    m_code->setFont(look::pairCodeFont());
    m_code->setAlignment(Qt::AlignCenter);
    m_code->setMaxLength(static_cast<int>(kMaxPastedPairCode));
    m_code->setPlaceholderText(kPairCodePlaceholder);
    m_code->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText |
                                Qt::ImhNoAutoUppercase | Qt::ImhSensitiveData);
    // The code is Latin letters and digits in either language.
    m_code->setLayoutDirection(Qt::LeftToRight);
    m_codeLabel->setBuddy(m_code);
    layout->addWidget(m_code);
    connect(m_code, &QLineEdit::textEdited, this,
            [this](const QString& typed) { m_controller.pairing().setPairCode(typed); });
    connect(m_code, &QLineEdit::returnPressed, this, [this] {
        if (m_controller.canPair())
            core::launchDetached(m_controller.pairing().pair());
    });

    m_error = look::plainLabel(pairing, "pairingMessage", "message-error", look::Wrap::Words);
    m_error->hide();
    layout->addWidget(m_error);

    m_pair = look::button(pairing, "pairButton", "primary-button");
    m_pairSpinner = look::buttonSpinner(m_pair);
    layout->addWidget(m_pair);
    connect(m_pair, &QPushButton::clicked, this,
            [this] { core::launchDetached(m_controller.pairing().pair()); });

    m_demo = look::button(pairing, "demoButton", "link-button");
    layout->addWidget(m_demo, 0, Qt::AlignHCenter);
    connect(m_demo, &QPushButton::clicked, this,
            [this] { m_controller.pairing().enterDemoMode(); });

    m_version = look::plainLabel(pairing, "versionLine", "version-line");
    m_version->setAlignment(Qt::AlignHCenter);
    layout->addWidget(m_version);
    return pairing;
}

void PairingView::redraw(RegisterFields fields) {
    m_header->redraw(fields);
    const RegisterState& state = m_controller.state();
    const Locale locale = state.locale;
    const auto t = [locale](TextKey key) { return text(locale, key); };

    if (fields & (RegisterFields(RegisterField::online) | RegisterField::locale)) {
        setLabelText(m_reachability,
                     state.online ? t(TextKey::internetAvailable) : t(TextKey::offline));
        look::setStyleTone(m_reachability,
                           state.online ? look::Tone::Connected : look::Tone::Warning);
        m_reachabilityDot->setColor(state.online ? look::kConnectedDot : look::kWarningDot);
    }
    if (fields & RegisterField::locale) {
        setLabelText(m_restoringTitle, t(TextKey::restoringRegister));
        setLabelText(m_restoringBody, t(TextKey::secureStoragePrompt));
        m_restoringSpinner->setAccessibleName(t(TextKey::restoringRegister));
        setLabelText(m_title, t(TextKey::pairTitle));
        setLabelText(m_body, t(TextKey::pairBody));
        setLabelText(m_codeLabel, t(TextKey::pairCode));
        m_code->setAccessibleName(t(TextKey::pairCode));
        setButtonText(m_demo, t(TextKey::demo));
    }
    if (fields & RegisterField::credentials) {
        const bool restoring = credentialsLoading(state.credentials);
        m_restoring->setVisible(restoring);
        m_pairing->setVisible(!restoring);
        if (restoring)
            announce(m_restoringTitle, /*alert=*/false);
    }
    if (fields & RegisterField::pairCode && m_code->text() != state.pairCode) {
        m_code->setText(state.pairCode);
    }
    if (fields & (RegisterFields(RegisterField::locale) | RegisterField::pairingBusy |
                  RegisterField::pairCode | RegisterField::credentials)) {
        setButtonText(m_pair, state.pairingBusy ? t(TextKey::pairing) : t(TextKey::pairAction));
        m_pairSpinner->setVisible(state.pairingBusy);
        m_pair->setEnabled(m_controller.canPair());
        m_code->setEnabled(!state.pairingBusy);
    }
    if (fields & RegisterField::message) {
        const bool shown = state.message.has_value();
        m_error->setVisible(shown);
        if (shown) {
            setLabelText(m_error, *state.message);
            announce(m_error, /*alert=*/true);
        }
    }
    if (fields & (RegisterFields(RegisterField::appVersion) | RegisterField::locale)) {
        m_version->setVisible(state.appVersion.has_value());
        if (state.appVersion)
            setLabelText(m_version, t(TextKey::versionLabel) + u' ' + *state.appVersion);
    }
}

} // namespace revodivi::ui
