#pragma once

#include "terminal/ui/controller/register_field.h"
#include "terminal/ui/views/layout_choice.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QStackedLayout;
class QVBoxLayout;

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
    // The register's own layouts are built the first time one is shown (or
    // asked for here): a terminal that starts unpaired paints its first
    // frame, and keeps its memory, without them.
    [[nodiscard]] ExpandedView* expanded() { return ensurePages().expanded; }
    [[nodiscard]] CompactBar* compact() { return ensurePages().compact; }
    [[nodiscard]] EdgeTab* edgeTab() { return ensurePages().edgeTab; }
    [[nodiscard]] SaleViews* sale() { return ensurePages().sale; }
    [[nodiscard]] HistoryViews* history() { return ensurePages().history; }
    [[nodiscard]] OfferViews* offer() { return ensurePages().offer; }
    /// Shows the update controller's state in every layout (the banners,
    /// the compact bar's ready button, the edge tab's dot) and wires the
    /// header's check and the banners' retry and install to it.
    void attachUpdates(updates::UpdateController& updates);

private:
    /// The layouts of a paired register, with the views that fill them.
    struct Pages {
        look::CardFrame* expandedCard = nullptr;
        look::CardFrame* compactCard = nullptr;
        ExpandedView* expanded = nullptr;
        CompactBar* compact = nullptr;
        EdgeTab* edgeTab = nullptr;
        SaleViews* sale = nullptr;
        HistoryViews* history = nullptr;
        OfferViews* offer = nullptr;
    };

    Pages& ensurePages();
    void redraw(RegisterFields fields);
    void redrawUpdates();
    void attachBanner(QVBoxLayout* place);

    RegisterController& m_controller;
    QStackedLayout* m_stack = nullptr;
    look::CardFrame* m_pairingCard = nullptr;
    PairingView* m_pairing = nullptr;
    std::optional<Pages> m_pages;
    updates::UpdateController* m_updates = nullptr;
    std::function<void()> m_updateCheck;
    std::vector<UpdateBanner*> m_banners;
    Layout m_layout = Layout::Restoring;
};

} // namespace revodivi::ui
