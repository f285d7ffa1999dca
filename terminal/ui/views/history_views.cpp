#include "terminal/ui/views/history_views.h"

#include "core/detached_task.h"
#include "terminal/ui/controller/register_controller.h"
#include "terminal/ui/look/card.h"
#include "terminal/ui/look/sheet_overlay.h"
#include "terminal/ui/views/expanded_view.h"
#include "terminal/ui/views/history_sheet.h"

namespace revodivi::ui {

namespace {

/// What the register shows beneath the sheet that changes while it is open.
constexpr RegisterFields kBeneathFields =
    RegisterFields(RegisterField::locale) | RegisterField::savedSales | RegisterField::message;

} // namespace

HistoryViews::HistoryViews(RegisterController& controller, ExpandedView& frame)
    : QObject(&frame)
    , m_controller(controller) {
    m_overlay = new look::SheetOverlay(&frame);
    m_overlay->setObjectName(QStringLiteral("historyOverlay"));
    m_overlay->setCardRadius(look::kExpandedCard.radius);
    m_sheet = new HistorySheet(controller);
    m_overlay->setContent(m_sheet);
    // The backdrop and Escape leave this sheet open: a reversal's reason or a
    // recovery in progress is not dropped by a stray click.
    frame.setSheetOpeners([this] { core::launchDetached(m_controller.history().load(false)); },
                          [this] { m_controller.history().openRecovery(); });

    connect(&controller, &RegisterController::changed, this, &HistoryViews::redraw);
    redraw(RegisterField::history);
}

void HistoryViews::redraw(RegisterFields fields) {
    if (fields & RegisterField::history) {
        if (m_controller.showsHistorySheet()) {
            m_sheet->redraw(~RegisterFields());
            m_overlay->openSheet();
        } else {
            m_overlay->closeSheet();
        }
    } else {
        m_sheet->redraw(fields);
    }
    // What lies beneath is drawn again once every view has followed a
    // change that shows there: the other language, the recovery count, the
    // message line.
    if (fields & kBeneathFields && m_overlay->isSheetOpen())
        QMetaObject::invokeMethod(m_overlay, &look::SheetOverlay::refreshBackdrop,
                                  Qt::QueuedConnection);
}

} // namespace revodivi::ui
