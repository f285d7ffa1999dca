#pragma once

#include "terminal/ui/controller/register_field.h"

#include <QFrame>

class QLabel;
class QLineEdit;
class QPushButton;

namespace revodivi::ui {

class CandidateList;
class ElidedLabel;
class RedemptionControls;
class RegisterController;
class SectionTitle;
namespace look {
class Spinner;
} // namespace look

/// The customer of the sale: the look-up field and its results while none
/// is chosen; the chosen customer with balance, verified badge and points
/// discount otherwise.
class CustomerCard : public QFrame {
    Q_OBJECT

public:
    explicit CustomerCard(RegisterController& controller, QWidget* parent = nullptr);

    void redraw(RegisterFields fields);

private:
    QWidget* buildSelected();
    QWidget* buildLookup();

    RegisterController& m_controller;
    SectionTitle* m_title = nullptr;
    QPushButton* m_clear = nullptr;

    QWidget* m_selected = nullptr;
    ElidedLabel* m_name = nullptr;
    QLabel* m_badge = nullptr;
    ElidedLabel* m_reference = nullptr;
    QLabel* m_balance = nullptr;
    RedemptionControls* m_redemption = nullptr;

    QWidget* m_lookupBox = nullptr;
    QLineEdit* m_lookup = nullptr;
    QPushButton* m_find = nullptr;
    look::Spinner* m_findSpinner = nullptr;
    CandidateList* m_candidates = nullptr;
};

} // namespace revodivi::ui
