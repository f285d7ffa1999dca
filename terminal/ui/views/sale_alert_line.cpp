#include "terminal/ui/views/sale_alert_line.h"

#include "terminal/ui/controller/register_controller.h"
#include "terminal/ui/look/plain_text.h"
#include "terminal/ui/look/style_sheet.h"
#include "terminal/ui/views/sale_view_support.h"
#include "terminal/ui/views/view_support.h"

namespace revodivi::ui {

SaleAlertLine::SaleAlertLine(RegisterController& controller, QWidget* parent)
    : QLabel(parent)
    , m_controller(controller) {
    look::makePlain(this);
    setObjectName(QStringLiteral("saleAlert"));
    look::setStyleClass(this, "alert-line");
    setWordWrap(true);
    setContentsMargins(14, 0, 14, 9);
    hide();
    redraw(kSaleFigureFields);
}

void SaleAlertLine::redraw(RegisterFields fields) {
    if (!(fields & kSaleFigureFields))
        return;
    const SaleFigures figures = m_controller.figures();
    if (!figures.discountBlocked && !figures.currencyMismatch) {
        hide();
        return;
    }
    const QString shown = ui::text(m_controller.state().locale,
                                   figures.redemptionError.value_or(TextKey::invalidSale));
    const bool changed = isHidden() || text() != shown;
    setLabelTextIfChanged(this, shown);
    show();
    if (changed)
        announce(this, /*alert=*/true);
}

} // namespace revodivi::ui
