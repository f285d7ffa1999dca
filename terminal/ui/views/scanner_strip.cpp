#include "terminal/ui/views/scanner_strip.h"

#include "core/detached_task.h"
#include "terminal/ui/controller/register_controller.h"
#include "terminal/ui/look/controls.h"
#include "terminal/ui/look/icons.h"
#include "terminal/ui/look/palette.h"
#include "terminal/ui/look/plain_text.h"
#include "terminal/ui/look/spinner.h"
#include "terminal/ui/text/composed_texts.h"
#include "terminal/ui/text/locale_format.h"
#include "terminal/ui/views/view_support.h"
#include "terminal/ui/views/wrapping_button.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace revodivi::ui {

namespace {

constexpr QSize kIconSize{15, 15};
constexpr int kMinimumHeight = 27;

/// The strip's texts follow whether a sale is open, which reads the basket,
/// the manual form, the look-up, the lock and the offer panel.
constexpr RegisterFields kStripFields =
    RegisterFields(RegisterField::scannerStatus) | RegisterField::locale |
    RegisterField::savedSales | RegisterField::basket | RegisterField::manualItem |
    RegisterField::lookupBusy | RegisterField::actionLock | RegisterField::offerCode;

} // namespace

ScannerStripTexts scannerStripTexts(ScannerStatus status, bool saleOpen) {
    switch (status) {
    case ScannerStatus::PermissionRequired:
        return {TextKey::scannerPermission, TextKey::enableScanner};
    case ScannerStatus::RestartRequired:
        return {saleOpen ? TextKey::scannerRestartAfterSale : TextKey::scannerRestart,
                TextKey::restartScanner};
    case ScannerStatus::Checking:
    case ScannerStatus::Ready:
    case ScannerStatus::Unavailable:
        break;
    }
    return {TextKey::scannerUnavailable, TextKey::retryScanner};
}

ScannerStrip::ScannerStrip(RegisterController& controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller) {
    setObjectName(QStringLiteral("scannerStrip"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 6, 12, 0);
    auto* box = look::styled<QFrame>(this, "scannerStripBox", "scanner-strip");
    box->setMinimumHeight(kMinimumHeight);
    outer->addWidget(box);

    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 3, 0, 3);
    row->setSpacing(7);
    m_icon = look::plainLabel(box, "scannerIcon");
    m_icon->setFixedSize(kIconSize);
    m_icon->setPixmap(look::iconPixmap(look::IconName::ScanBarcode, look::kWarningText, kIconSize,
                                       devicePixelRatioF()));
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_text = look::plainLabel(box, "scannerText", nullptr, look::Wrap::Words);
    row->addWidget(m_text, 1);
    m_spinner = new look::Spinner(box, 12);
    m_spinner->setColor(look::kWarningText);
    m_spinner->hide();
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_action = look::button<WrappingButton>(box, "scannerAction", "strip-action");
    row->addWidget(m_action, 0, Qt::AlignVCenter);
    connect(m_action, &QPushButton::clicked, this,
            [this] { core::launchDetached(m_controller.host().requestScannerAccess()); });
    m_pending = look::plainLabel(box, "pendingPill", "pill");
    row->addWidget(m_pending, 0, Qt::AlignVCenter);

    hide();
    redraw(kStripFields);
}

void ScannerStrip::redraw(RegisterFields fields) {
    if (!(fields & kStripFields))
        return;
    const RegisterState& state = m_controller.state();
    const bool shown = state.scannerStatus != ScannerStatus::Checking &&
                       state.scannerStatus != ScannerStatus::Ready;
    if (!shown) {
        hide();
        m_announced.clear();
        return;
    }
    const Locale locale = state.locale;
    const ScannerStripTexts texts = scannerStripTexts(state.scannerStatus, m_controller.saleOpen());
    setLabelText(m_text, text(locale, texts.message));
    m_action->setLabel(text(locale, texts.action));
    m_action->setEnabled(m_controller.canRequestScanner());
    m_spinner->setAccessibleName(text(locale, texts.action));
    m_spinner->setVisible(state.scannerRequestBusy);
    m_pending->setVisible(state.queueCount > 0);
    if (state.queueCount > 0) {
        setLabelText(m_pending, pendingCount(locale, state.queueCount));
    }
    show();
    if (m_text->text() != m_announced) {
        m_announced = m_text->text();
        announce(m_text, /*alert=*/false);
    }
}

} // namespace revodivi::ui
