#include "terminal/ui/views/offer_views.h"

#include "terminal/ui/controller/register_controller.h"
#include "terminal/ui/views/expanded_view.h"
#include "terminal/ui/views/offer_footer_view.h"
#include "terminal/ui/views/offer_panel_view.h"

#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace revodivi::ui {

OfferViews::OfferViews(RegisterController& controller, ExpandedView& frame)
    : QObject(&frame)
    , m_controller(controller)
    , m_frame(frame) {
    connect(&controller, &RegisterController::offerPanelChanged, this, &OfferViews::follow);
    connect(&controller, &RegisterController::changed, this, &OfferViews::follow);
    follow();
}

void OfferViews::follow() {
    OfferCheckoutPanel* panel = m_controller.offerPanel();
    if (panel != m_shownPanel) {
        // A button of the old views may be what closed the panel: they go
        // once its click has returned.
        for (QWidget* old :
             {static_cast<QWidget*>(m_panelView), static_cast<QWidget*>(m_footerView)}) {
            if (old != nullptr) {
                old->hide();
                old->deleteLater();
            }
        }
        m_panelView = nullptr;
        m_footerView = nullptr;
        m_shownPanel = panel;
        if (panel != nullptr) {
            m_panelView = new OfferPanelView(*panel);
            m_panelView->installEventFilter(this);
            m_frame.places().offerPanel->addWidget(m_panelView);
            m_footerView = new OfferFooterView(*panel);
            m_frame.places().footerHost->addWidget(m_footerView);
            QMetaObject::invokeMethod(this, &OfferViews::bringPanelForward, Qt::QueuedConnection);
        }
    }
    if (panel == nullptr)
        return;
    const RegisterState& state = m_controller.state();
    m_panelView->redraw(state.locale);
    m_footerView->redraw(state.locale, state.online);
}

void OfferViews::bringPanelForward() {
    if (m_panelView == nullptr || !m_panelView->isVisible())
        return;
    m_panelView->setFocus(Qt::OtherFocusReason);
    showPanel();
}

void OfferViews::showPanel() {
    if (m_panelView == nullptr || !m_panelView->isVisible())
        return;
    for (QWidget* up = m_panelView->parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
            scroll->ensureWidgetVisible(m_panelView, 0, 0);
            return;
        }
    }
}

bool OfferViews::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_panelView && event->type() == QEvent::Resize) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        // The panel grows as the offer's details, its questions and their
        // fields arrive below what the cashier already sees; they are
        // brought into view. A panel that shrinks moves nothing.
        if (resize->oldSize().isValid() && resize->size().height() > resize->oldSize().height())
            QMetaObject::invokeMethod(this, &OfferViews::showPanel, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace revodivi::ui
