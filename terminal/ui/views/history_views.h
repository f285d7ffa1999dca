#pragma once

#include "terminal/ui/controller/register_field.h"

#include <QObject>

namespace revodivi::ui {

class ExpandedView;
class HistorySheet;
class RegisterController;
namespace look {
class SheetOverlay;
} // namespace look

/// The history and recovery sheet over the expanded register: opened by the
/// actions row's buttons, shown while the register says either mode is open.
class HistoryViews : public QObject {
    Q_OBJECT

public:
    HistoryViews(RegisterController& controller, ExpandedView& frame);

    [[nodiscard]] HistorySheet* sheet() const { return m_sheet; }
    [[nodiscard]] look::SheetOverlay* overlay() const { return m_overlay; }

    void redraw(RegisterFields fields);

private:
    RegisterController& m_controller;
    HistorySheet* m_sheet = nullptr;
    look::SheetOverlay* m_overlay = nullptr;
};

} // namespace revodivi::ui
