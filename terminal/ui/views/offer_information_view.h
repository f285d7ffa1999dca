#pragma once

#include "terminal/domain/offer_details.h"
#include "terminal/ui/text/locale.h"

#include <QFrame>

#include <optional>

class QLabel;
class QToolButton;

namespace revodivi::ui {

/// What an inspected offer is and whose: its title, the customer, the
/// benefit and minimum spend, and the conditions folded away until the
/// cashier opens them.
class OfferInformationView : public QFrame {
    Q_OBJECT

public:
    explicit OfferInformationView(QWidget* parent = nullptr);

    /// Redraws only when the offer or the language differ from what is shown.
    void showOffer(const domain::OfferDetails& details, Locale locale);

private:
    void setConditionsOpen(bool open);

    QLabel* m_title = nullptr;
    /// "Customer:" in bold before the name and phone, a label of its own so
    /// that the name is never read as markup.
    QLabel* m_customerCaption = nullptr;
    QLabel* m_customer = nullptr;
    QLabel* m_benefit = nullptr;
    QLabel* m_minimum = nullptr;
    QToolButton* m_conditionsToggle = nullptr;
    QWidget* m_conditions = nullptr;
    QLabel* m_description = nullptr;
    QLabel* m_qualifying = nullptr;
    QLabel* m_maximum = nullptr;
    std::optional<domain::OfferDetails> m_shown;
    Locale m_locale = Locale::En;
};

} // namespace revodivi::ui
