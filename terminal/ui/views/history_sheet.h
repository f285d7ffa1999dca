#pragma once

#include "terminal/ui/controller/register_field.h"

#include <QString>
#include <QWidget>

#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace revodivi::ui {

class RegisterController;
namespace look {
class Spinner;
} // namespace look

/// The content of the register's one bottom sheet in its two modes: the
/// recent recorded sales with their reversal, or the sales still waiting in
/// the offline queue with retry and cancel. Closing is the close button's
/// alone, and it waits while a flow holds the lock.
class HistorySheet : public QWidget {
    Q_OBJECT

public:
    explicit HistorySheet(RegisterController& controller, QWidget* parent = nullptr);

    void redraw(RegisterFields fields);

    /// As tall as the content, up to nine tenths of the window; the rest scrolls.
    [[nodiscard]] QSize sizeHint() const override;

private:
    [[nodiscard]] bool historyMode() const;
    [[nodiscard]] QString rowsSignature() const;
    void rebuildRows();
    QWidget* historyRow(int index);
    QWidget* recoveryRow(int index);
    void redrawReversal();
    void redrawMessage(RegisterFields fields);
    void updateEnabled();
    /// The chosen sale's reason field takes the keyboard and its box is
    /// brought into view.
    void bringReversalForward();

    RegisterController& m_controller;
    QToolButton* m_close = nullptr;
    QLabel* m_title = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_body = nullptr;
    QLabel* m_help = nullptr;
    look::Spinner* m_spinner = nullptr;
    QLabel* m_empty = nullptr;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QPushButton* m_loadMore = nullptr;
    QFrame* m_reversal = nullptr;
    QLabel* m_reversalTitle = nullptr;
    QLabel* m_reasonLabel = nullptr;
    QLineEdit* m_reason = nullptr;
    QPushButton* m_confirm = nullptr;
    look::Spinner* m_confirmSpinner = nullptr;
    QFrame* m_message = nullptr;
    QLabel* m_messageText = nullptr;
    QString m_rowsShown;
    std::vector<QPushButton*> m_reverseButtons;
    std::vector<QPushButton*> m_recoveryButtons;
};

} // namespace revodivi::ui
