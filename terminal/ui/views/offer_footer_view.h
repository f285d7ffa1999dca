#pragma once

#include "terminal/ui/text/locale.h"

#include <QString>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

namespace revodivi::ui {

class OfferCheckoutPanel;
namespace look {
class Spinner;
} // namespace look

/// The offer panel's part of the checkout footer, in place of the sale's
/// totals: its notices, the purchase total, the saving and the amount to
/// collect, and the buttons that confirm or cancel the offer's use.
class OfferFooterView : public QWidget {
    Q_OBJECT

public:
    explicit OfferFooterView(OfferCheckoutPanel& panel, QWidget* parent = nullptr);

    void redraw(Locale locale, bool online);

private:
    void redrawNotices(Locale locale, bool online);
    void redrawFigures(Locale locale);
    void redrawButtons(Locale locale);

    OfferCheckoutPanel& m_panel;
    QFrame* m_error = nullptr;
    QLabel* m_errorText = nullptr;
    QPushButton* m_checkAgain = nullptr;
    QFrame* m_offline = nullptr;
    QLabel* m_offlineText = nullptr;
    QLabel* m_totalLabel = nullptr;
    QLabel* m_total = nullptr;
    QWidget* m_savingLine = nullptr;
    QLabel* m_savingLabel = nullptr;
    look::Spinner* m_savingSpinner = nullptr;
    QLabel* m_saving = nullptr;
    QLabel* m_netLabel = nullptr;
    QLabel* m_net = nullptr;
    QLabel* m_help = nullptr;
    QPushButton* m_confirm = nullptr;
    look::Spinner* m_confirmSpinner = nullptr;
    QPushButton* m_cancel = nullptr;
    QString m_savingShown;
};

} // namespace revodivi::ui
