#pragma once

#include "terminal/ui/text/locale.h"

#include <QFrame>
#include <QString>

#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace revodivi::ui {

class OfferCheckoutPanel;
class OfferInformationView;

/// The offer panel's body in the register's scrolling region: the header
/// with its remove button, the code field or the offer's information, the
/// eligibility inputs of an offer the cashier checks, and this register's
/// saved confirmations to resume.
class OfferPanelView : public QFrame {
    Q_OBJECT

public:
    explicit OfferPanelView(OfferCheckoutPanel& panel, QWidget* parent = nullptr);

    void redraw(Locale locale);

private:
    void redrawTexts(Locale locale);
    void redrawEligibility(Locale locale);
    void redrawAttempts(Locale locale);

    OfferCheckoutPanel& m_panel;
    QLabel* m_heading = nullptr;
    QToolButton* m_remove = nullptr;
    OfferInformationView* m_information = nullptr;
    QLabel* m_busy = nullptr;
    QWidget* m_codeGroup = nullptr;
    QLabel* m_codeLabel = nullptr;
    QLineEdit* m_code = nullptr;
    QLabel* m_catalogue = nullptr;
    QLabel* m_addPurchase = nullptr;
    QWidget* m_eligibility = nullptr;
    QCheckBox* m_partial = nullptr;
    QLabel* m_eligibleLabel = nullptr;
    QLineEdit* m_eligible = nullptr;
    QLabel* m_freeLabel = nullptr;
    QLineEdit* m_free = nullptr;
    QLabel* m_attemptHint = nullptr;
    QFrame* m_recovery = nullptr;
    QLabel* m_recoverySummary = nullptr;
    QVBoxLayout* m_resumeButtons = nullptr;
    std::vector<QPushButton*> m_resumes;
    QString m_attemptsShown;
    bool m_textsDrawn = false;
    Locale m_locale = Locale::En;
};

} // namespace revodivi::ui
