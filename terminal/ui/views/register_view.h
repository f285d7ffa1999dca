#pragma once

#include "terminal/ui/controller/register_field.h"
#include "terminal/ui/views/layout_choice.h"

#include <QWidget>

#include <functional>
#include <vector>

class QStackedLayout;

namespace revodivi::updates {
class UpdateController;
}

namespace revodivi::ui {

class CompactBar;
class EdgeTab;
class ExpandedView;
class HistoryViews;
class OfferViews;
class PairingView;
class RegisterController;
class SaleViews;
class UpdateBanner;
namespace look {
class CardFrame;
} // namespace look

/// The whole window's content: one of the four layouts, chosen from the
/// register's fields and redrawn from its change notifications.
class RegisterView : public QWidget {
    Q_OBJECT

public:
    explicit RegisterView(RegisterController& controller, QWidget* parent = nullptr);

    [[nodiscard]] Layout shownLayout() const { return m_layout; }
    [[nodiscard]] PairingView* pairing() const { return m_pairing; }
    [[nodiscard]] ExpandedView* expanded() const { return m_expanded; }
    [[nodiscard]] CompactBar* compact() const { return m_compact; }
    [[nodiscard]] EdgeTab* edgeTab() const { return m_edgeTab; }
    [[nodiscard]] SaleViews* sale() const { return m_sale; }
    [[nodiscard]] HistoryViews* history() const { return m_history; }
    [[nodiscard]] OfferViews* offer() const { return m_offer; }

    /// Shows the update controller's state in every layout (the banners,
    /// the compact bar's ready button, the edge tab's dot) and wires the
    /// header's check and the banners' retry and install to it.
    void attachUpdates(updates::UpdateController& updates);

private:
    void redraw(RegisterFields fields);
    void redrawUpdates();

    RegisterController& m_controller;
    QStackedLayout* m_stack = nullptr;
    look::CardFrame* m_pairingCard = nullptr;
    look::CardFrame* m_expandedCard = nullptr;
    look::CardFrame* m_compactCard = nullptr;
    PairingView* m_pairing = nullptr;
    ExpandedView* m_expanded = nullptr;
    CompactBar* m_compact = nullptr;
    EdgeTab* m_edgeTab = nullptr;
    SaleViews* m_sale = nullptr;
    HistoryViews* m_history = nullptr;
    OfferViews* m_offer = nullptr;
    updates::UpdateController* m_updates = nullptr;
    std::vector<UpdateBanner*> m_banners;
    Layout m_layout = Layout::Restoring;
};

} // namespace revodivi::ui
