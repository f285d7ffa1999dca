#pragma once

#include "terminal/ui/controller/register_field.h"

#include <QWidget>

class QFrame;
class QLabel;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace revodivi::ui {

class ConnectionStrip;
class HeaderBar;
class MessageLine;
class RegisterController;

/// The expanded register's frame. The parts that the sale, the offer panel,
/// the history and the updates bring are placed into the empty places it
/// offers, so they never need to change the frame.
class ExpandedView : public QWidget {
    Q_OBJECT

public:
    /// The places left for other parts, top to bottom.
    struct Places {
        QVBoxLayout* banner;     ///< under the header
        QVBoxLayout* scanner;    ///< under the connection strip
        QVBoxLayout* basket;     ///< in the sale group, after the actions and notice
        QVBoxLayout* customer;   ///< in the sale group, under the basket (no offer open)
        QVBoxLayout* offerPanel; ///< in the scrolling region, while an offer is open
        QVBoxLayout* footerHost; ///< the footer's first row, for the offer panel
        QVBoxLayout* summary;    ///< the footer's totals and checkout (no offer open)
        QVBoxLayout* alert;      ///< under the footer (no offer open)
    };

    explicit ExpandedView(RegisterController& controller, QWidget* parent = nullptr);

    [[nodiscard]] HeaderBar* header() const { return m_header; }
    [[nodiscard]] const Places& places() const { return m_places; }
    /// The sale group: disabled as a whole while a flow holds the lock.
    [[nodiscard]] QWidget* saleGroup() const { return m_saleGroup; }

    /// What the history and recovery buttons open.
    void setSheetOpeners(std::function<void()> history, std::function<void()> recovery);

    void redraw(RegisterFields fields);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildActions();
    void balanceActions();

    RegisterController& m_controller;
    Places m_places{};
    HeaderBar* m_header = nullptr;
    ConnectionStrip* m_strip = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_saleGroup = nullptr;
    QPushButton* m_offer = nullptr;
    QPushButton* m_history = nullptr;
    QPushButton* m_recovery = nullptr;
    QHBoxLayout* m_actionsRow = nullptr;
    QFrame* m_paused = nullptr;
    QLabel* m_pausedText = nullptr;
    QWidget* m_customerPlace = nullptr;
    QWidget* m_offerPlace = nullptr;
    QWidget* m_summaryPlace = nullptr;
    QWidget* m_alertPlace = nullptr;
    MessageLine* m_message = nullptr;
    std::function<void()> m_openHistory;
    std::function<void()> m_openRecovery;
};

} // namespace revodivi::ui
