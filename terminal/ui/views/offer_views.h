#pragma once

#include "terminal/ui/controller/register_field.h"

#include <QObject>

namespace revodivi::ui {

class ExpandedView;
class OfferCheckoutPanel;
class OfferFooterView;
class OfferPanelView;
class RegisterController;

/// The open offer's views: the panel in the scrolling region and its part
/// of the footer. Each offer gets new ones, made when the register opens
/// the panel and dropped when it closes, so nothing of one offer is left
/// on the next.
class OfferViews : public QObject {
    Q_OBJECT

public:
    OfferViews(RegisterController& controller, ExpandedView& frame);

    [[nodiscard]] OfferPanelView* panel() const { return m_panelView; }
    [[nodiscard]] OfferFooterView* footer() const { return m_footerView; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    /// Focus without a jump, then only as much scrolling as shows it.
    void bringPanelForward();
    /// As much of the panel in view as fits, its top first.
    void showPanel();

    RegisterController& m_controller;
    ExpandedView& m_frame;
    OfferCheckoutPanel* m_shownPanel = nullptr;
    OfferPanelView* m_panelView = nullptr;
    OfferFooterView* m_footerView = nullptr;
};

} // namespace revodivi::ui
