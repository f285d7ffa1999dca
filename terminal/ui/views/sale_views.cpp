#include "terminal/ui/views/sale_views.h"

#include "terminal/ui/controller/register_controller.h"
#include "terminal/ui/look/card.h"
#include "terminal/ui/look/sheet_overlay.h"
#include "terminal/ui/views/basket_section.h"
#include "terminal/ui/views/checkout_summary.h"
#include "terminal/ui/views/customer_card.h"
#include "terminal/ui/views/expanded_view.h"
#include "terminal/ui/views/points_sheet.h"
#include "terminal/ui/views/sale_alert_line.h"
#include "terminal/ui/views/scanner_strip.h"

#include <QVBoxLayout>

namespace revodivi::ui {

SaleViews::SaleViews(RegisterController& controller, ExpandedView& frame)
    : QObject(&frame)
    , m_controller(controller) {
    const ExpandedView::Places& places = frame.places();
    m_scanner = new ScannerStrip(controller);
    places.scanner->addWidget(m_scanner);
    m_basket = new BasketSection(controller);
    places.basket->addWidget(m_basket);
    m_customer = new CustomerCard(controller);
    places.customer->addWidget(m_customer);
    m_summary = new CheckoutSummary(controller);
    places.summary->addWidget(m_summary);
    m_alert = new SaleAlertLine(controller);
    places.alert->addWidget(m_alert);

    // The sheet covers the whole expanded register, inside the card's
    // rounded corners.
    m_overlay = new look::SheetOverlay(&frame);
    m_overlay->setCardRadius(look::kExpandedCard.radius);
    m_sheet = new PointsSheet(controller);
    m_overlay->setContent(m_sheet);
    connect(m_overlay, &look::SheetOverlay::dismissRequested, this,
            [this] { m_controller.setPointsSheetOpen(false); });

    connect(&controller, &RegisterController::changed, this, &SaleViews::redraw);
    redraw(RegisterField::pointsSheet);
}

void SaleViews::redraw(RegisterFields fields) {
    m_scanner->redraw(fields);
    m_basket->redraw(fields);
    m_customer->redraw(fields);
    m_summary->redraw(fields);
    m_alert->redraw(fields);
    m_sheet->redraw(fields);
    if (fields & RegisterField::pointsSheet) {
        if (m_controller.state().pointsSheetOpen)
            m_overlay->openSheet();
        else
            m_overlay->closeSheet();
    }
    // What lies beneath is drawn again in the other language once every
    // view has followed the switch.
    if (fields & RegisterField::locale && m_overlay->isSheetOpen())
        QMetaObject::invokeMethod(m_overlay, &look::SheetOverlay::refreshBackdrop,
                                  Qt::QueuedConnection);
}

} // namespace revodivi::ui
