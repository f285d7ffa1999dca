#pragma once

#include "terminal/ui/controller/register_field.h"
#include "terminal/ui/controller/register_state.h"
#include "terminal/ui/text/text_key.h"

#include <QWidget>

class QLabel;

namespace revodivi::ui {

class RegisterController;
class WrappingButton;
namespace look {
class Spinner;
} // namespace look

/// What the scanner strip says and offers for a listener status while a
/// sale is or is not open.
struct ScannerStripTexts {
    TextKey message;
    TextKey action;
};

/// The strip's row for a status that shows it (not checking, not ready).
[[nodiscard]] ScannerStripTexts scannerStripTexts(ScannerStatus status, bool saleOpen);

/// The amber strip under the connection strip that asks for the scanner
/// listener's permission, a restart or a retry. Shown only while the
/// listener is neither being checked nor ready; the sales waiting to sync
/// are counted in a pill at its end.
class ScannerStrip : public QWidget {
    Q_OBJECT

public:
    explicit ScannerStrip(RegisterController& controller, QWidget* parent = nullptr);

    void redraw(RegisterFields fields);

private:
    RegisterController& m_controller;
    QLabel* m_icon = nullptr;
    QLabel* m_text = nullptr;
    look::Spinner* m_spinner = nullptr;
    WrappingButton* m_action = nullptr;
    QLabel* m_pending = nullptr;
    QString m_announced;
};

} // namespace revodivi::ui
