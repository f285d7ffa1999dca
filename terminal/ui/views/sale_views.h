#pragma once

#include "terminal/ui/controller/register_field.h"

#include <QObject>

namespace revodivi::ui {

class BasketSection;
class CheckoutSummary;
class CustomerCard;
class ExpandedView;
class PointsSheet;
class RegisterController;
class SaleAlertLine;
class ScannerStrip;
namespace look {
class SheetOverlay;
} // namespace look

/// The sale's views in the expanded register: the scanner strip, the
/// basket section, the customer card, the footer's totals, the alert line
/// under the footer and the points details sheet. Puts each into the place
/// the frame leaves for it and redraws them from the register's changes.
class SaleViews : public QObject {
    Q_OBJECT

public:
    SaleViews(RegisterController& controller, ExpandedView& frame);

    [[nodiscard]] ScannerStrip* scannerStrip() const { return m_scanner; }
    [[nodiscard]] BasketSection* basket() const { return m_basket; }
    [[nodiscard]] CustomerCard* customer() const { return m_customer; }
    [[nodiscard]] CheckoutSummary* summary() const { return m_summary; }
    [[nodiscard]] SaleAlertLine* alert() const { return m_alert; }
    [[nodiscard]] look::SheetOverlay* pointsOverlay() const { return m_overlay; }

    void redraw(RegisterFields fields);

private:
    RegisterController& m_controller;
    ScannerStrip* m_scanner = nullptr;
    BasketSection* m_basket = nullptr;
    CustomerCard* m_customer = nullptr;
    CheckoutSummary* m_summary = nullptr;
    SaleAlertLine* m_alert = nullptr;
    PointsSheet* m_sheet = nullptr;
    look::SheetOverlay* m_overlay = nullptr;
};

} // namespace revodivi::ui
