#pragma once

#include "terminal/ui/controller/register_field.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace revodivi::ui {

class HeaderBar;
class RegisterController;
namespace look {
class Dot;
class Spinner;
} // namespace look

/// The pairing layout, and its restoring form while the register restores.
class PairingView : public QWidget {
    Q_OBJECT

public:
    explicit PairingView(RegisterController& controller, QWidget* parent = nullptr);

    [[nodiscard]] HeaderBar* header() const { return m_header; }
    /// Where the update banner goes, under the header.
    [[nodiscard]] QVBoxLayout* bannerPlace() const { return m_bannerPlace; }

    void redraw(RegisterFields fields);

private:
    QWidget* buildRestoring();
    QWidget* buildPairing();

    RegisterController& m_controller;
    HeaderBar* m_header = nullptr;
    QVBoxLayout* m_bannerPlace = nullptr;
    look::Dot* m_reachabilityDot = nullptr;
    QLabel* m_reachability = nullptr;

    QWidget* m_restoring = nullptr;
    look::Spinner* m_restoringSpinner = nullptr;
    QLabel* m_restoringTitle = nullptr;
    QLabel* m_restoringBody = nullptr;

    QWidget* m_pairing = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_body = nullptr;
    QLabel* m_codeLabel = nullptr;
    QLineEdit* m_code = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_pair = nullptr;
    look::Spinner* m_pairSpinner = nullptr;
    QPushButton* m_demo = nullptr;
    QLabel* m_version = nullptr;
};

} // namespace revodivi::ui
